#pragma once

#include <QLineEdit>

// Cuts the edit's text to its first maxLength characters when it is longer.
// The receiver's textChanged handler is detached while the text is set and
// attached again afterwards; the cursor goes to the end. True when cut.
template <class Receiver>
bool cutToLength(QLineEdit *edit, int maxLength, Receiver *receiver,
                 void (Receiver::*handler)(QString))
{
    if (edit->text().size() <= maxLength)
        return false;
    QObject::disconnect(edit, &QLineEdit::textChanged, receiver, handler);
    edit->setText(edit->text().left(maxLength));
    edit->setCursorPosition(maxLength);
    QObject::connect(edit, &QLineEdit::textChanged, receiver, handler);
    return true;
}
