#pragma once

// What a label shows its reader. A label takes its text as markup when told
// so, or (the default) when the text looks like markup: then "<b>bold</b>"
// shows as "bold". Tests compare this, not QLabel::text(), with what was
// stored, so a patient's text that is read as markup is caught whichever way
// the label was made to show it.

#include <QLabel>
#include <QTextDocument>

namespace ShownLabel {

inline QString text(const QLabel *label)
{
    const QString text = label->text();
    const Qt::TextFormat format = label->textFormat();
    if (format == Qt::PlainText || (format == Qt::AutoText && !Qt::mightBeRichText(text)))
        return text;
    QTextDocument document;
    if (format == Qt::MarkdownText)
        document.setMarkdown(text);
    else
        document.setHtml(text);
    return document.toPlainText();
}

} // namespace ShownLabel
