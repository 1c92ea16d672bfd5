#pragma once

#include <QLineEdit>
#include <QTextBoundaryFinder>

// The length of text's longest beginning that holds at most maxLength UTF-16
// units and ends on a character boundary, so a cut never splits a surrogate
// pair (an emoji, a rare CJK character) or a letter from its combining marks.
inline int cutLength(const QString &text, int maxLength)
{
    if (text.size() <= maxLength)
        return text.size();
    if (maxLength <= 0)
        return 0;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    finder.setPosition(maxLength);
    if (finder.isAtBoundary())
        return maxLength;
    const int previous = finder.toPreviousBoundary();
    return previous < 0 ? 0 : previous;
}

// Cuts the edit's text to its first maxLength characters when it is longer,
// at a character boundary (see cutLength). The receiver's textChanged handler
// is detached while the text is set and attached again afterwards; the cursor
// goes to the end. True when cut.
template <class Receiver>
bool cutToLength(QLineEdit *edit, int maxLength, Receiver *receiver,
                 void (Receiver::*handler)(QString))
{
    if (edit->text().size() <= maxLength)
        return false;
    const int length = cutLength(edit->text(), maxLength);
    QObject::disconnect(edit, &QLineEdit::textChanged, receiver, handler);
    edit->setText(edit->text().left(length));
    edit->setCursorPosition(length);
    QObject::connect(edit, &QLineEdit::textChanged, receiver, handler);
    return true;
}
