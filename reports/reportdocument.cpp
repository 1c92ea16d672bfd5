/*
 * Turns an HTML template into a printed examination report. The constructor loads the template and
 * fills in the values from the settings, the setters replace one placeholder after another in
 * html_, and doPrint() puts in the photo width, lays out a copy of the document and paints it page
 * by page. The footer is not part of the HTML: it is painted from the exam number and the doctor
 * kept aside by their setters. savePdf() takes the same path with a PDF printer and can then set
 * the creation date in the finished file.
 */
#include "reports/reportdocument.h"

#include "app/utilhelper.h"
#include "core/settings.h"

#include <QAbstractTextDocumentLayout>
#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QFontMetrics>
#include <QPageSize>
#include <QPainter>
#include <QPrinter>
#include <QRegularExpression>
#include <QScopedPointer>
#include <QTextBlock>
#include <QTextFrame>
#include <QTextLayout>
#include <QUrl>

namespace {
// Stays in the photo table until doPrint(), because the width in pixels depends on the printer.
const char *const kWidth = "${__WIDTH__}";
// The most photos a report shows.
constexpr int kMaxImages = 6;
} // namespace

ReportDocument::ReportDocument(QObject *parent) : ReportDocument(UtilHelper::productType(), parent)
{}

ReportDocument::ReportDocument(int productType, QObject *parent)
    : QTextDocument(parent), headerFont_(QStringLiteral("Arial"), 12, 75),
      valueFont_(QStringLiteral("Arial"), 10)
{
    // If the template cannot be opened, html_ stays empty, the replacements find nothing, and a
    // print shows only the footer.
    QFile file(productType == 2 ? QStringLiteral(":/report-template-industry.html")
                                : QStringLiteral(":/report-template.html"));
    if (file.open(QIODevice::ReadOnly))
        html_ = QString::fromUtf8(file.readAll());
    else
        qDebug().noquote() << "cannot open the report template" << file.fileName();

    const Settings settings;
    replace(QStringLiteral("${__HOSPITAL__}"),
            htmlText(settings.value(QStringLiteral("hospital"), QString())));
    title_ = settings.value(QStringLiteral("reportname"), QString());
    // Covers a settings file in which no report name was stored yet. title_ itself stays plain
    // text; only the copy put into the template is escaped.
    if (title_.isEmpty())
        title_ = tr("Endoscopic Examination Report");
    replace(QStringLiteral("${__SHEET__}"), htmlText(title_));
    replace(QStringLiteral("${__DEPART_HEADER__}"), htmlText(tr("Department:")));
    replace(QStringLiteral("${__DEPART__}"),
            htmlText(settings.value(QStringLiteral("department"), QString())));
}

QString ReportDocument::htmlText(const QString &text, bool lineBreaks)
{
    // Escaping has to come before the line breaks, or the inserted <br> tags would themselves be
    // escaped and printed as text. With lineBreaks, "a<b" followed by a line feed and "c" gives
    // "a&lt;b<br>c".
    QString html = text.toHtmlEscaped();
    if (lineBreaks)
        html.replace(QRegularExpression(QStringLiteral("[\r\n]")), QStringLiteral("<br>"));
    return html;
}

// The grid never exceeds 2 x 3, which matches kMaxImages. A count of 5 gives six cells with the
// last one empty, and a count of 9 gives the same six cells, all filled.
void ReportDocument::imageGrid(int count, int *rows, int *columns)
{
    if (count <= 0) {
        *rows = 0;
        *columns = 0;
    } else if (count <= 3) {
        *rows = 1;
        *columns = count;
    } else if (count == 4) {
        *rows = 2;
        *columns = 2;
    } else {
        *rows = 2;
        *columns = 3;
    }
}

void ReportDocument::replace(const QString &placeholder, const QString &html)
{
    html_.replace(placeholder, html, Qt::CaseSensitive);
}

// The header is plain text and is escaped here, while the value must already be HTML. That lets
// each setter choose whether line breaks are kept, and lets setDoctor() add its own entities.
void ReportDocument::setField(const char *headerPlaceholder, const QString &header,
                              const char *valuePlaceholder, const QString &valueHtml)
{
    replace(QLatin1String(headerPlaceholder), htmlText(header));
    replace(QLatin1String(valuePlaceholder), valueHtml);
}

void ReportDocument::setName(const QString &text)
{
    setField("${__NAME_HEADER__}", tr("Name: "), "${__NAME__}", htmlText(text));
}

void ReportDocument::setGender(const QString &text)
{
    setField("${__GENDER_HEADER__}", tr("Gender: "), "${__GENDER__}", htmlText(text));
}

void ReportDocument::setAge(const QString &text)
{
    setField("${__AGE_HEADER__}", tr("Age: "), "${__AGE__}", htmlText(text));
}

void ReportDocument::setIdNumber(const QString &text)
{
    setField("${__IDNUMBER_HEADER__}", tr("ID number: "), "${__IDNUMBER__}", htmlText(text));
}

void ReportDocument::setAdmissionNumber(const QString &text)
{
    setField("${__ADDMISSION_HEADER__}", tr("Admission number: "), "${__ADDMISSION__}",
             htmlText(text));
}

void ReportDocument::setExamPart(const QString &text)
{
    setField("${__PART_HEADER__}", tr("Examination part: "), "${__PART__}", htmlText(text));
}

void ReportDocument::setClinical(const QString &text)
{
    setField("${__CLINICAL_HEADER__}", tr("Clinical diagnosis: "), "${__CLINICAL__}",
             htmlText(text, true));
}

void ReportDocument::setFindings(const QString &text)
{
    setField("${__FINDINGS_HEADER__}", tr("Findings:"), "${__FINDINGS__}", htmlText(text, true));
}

void ReportDocument::setPathologic(const QString &text)
{
    setField("${__PATHOLOGIC_HEADER__}", tr("Pathologic diagnosis:"), "${__PATHOLOGIC__}",
             htmlText(text, true));
}

void ReportDocument::setSuggestion(const QString &text)
{
    setField("${__SUGGESTION_HEADER__}", tr("Suggestion:"), "${__SUGGESTION__}",
             htmlText(text, true));
}

void ReportDocument::setExamNumber(const QString &text)
{
    setField("${__EXAM_HEADER__}", tr("Exam number: "), "${__EXAM__}", htmlText(text));
    // Kept unescaped, because printFooter() draws it with the painter, where an entity such as
    // "&amp;" would show literally.
    examNumber_ = text;
}

void ReportDocument::setDoctor(const QString &text)
{
    // The (hidden) doctor field keeps its width when nobody is named.
    QString value = htmlText(text);
    if (text.isEmpty()) {
        // Added after escaping, since the "&" of each entity must survive. doctor_ stays empty in
        // this case, so the footer shows the label alone.
        for (int i = 0; i < 18; ++i)
            value += QStringLiteral("&nbsp;");
    }
    setField("${__DOCTOR_HEADER__}", tr("Doctor: "), "${__DOCTOR__}", value);
    doctor_ = text;
}

void ReportDocument::setImages(const QStringList &files)
{
    int rows = 0;
    int columns = 0;
    imageGrid(files.size(), &rows, &columns);
    // doPrint() divides the width by this. An empty list gives 0 columns and an empty table, which
    // clears the placeholder.
    imageColumns_ = columns;
    QString table;
    int next = 0;
    for (int r = 0; r < rows; ++r) {
        table += QStringLiteral("<tr>\n");
        for (int c = 0; c < columns; ++c) {
            table += QStringLiteral("<td align=center>\n");
            // Cells beyond the last photo are still written, so with 5 photos the second row keeps
            // its three columns.
            if (next < files.size() && next < kMaxImages) {
                // A file URL, escaped, so any folder name ("#", "&", '"')
                // still names the photo.
                const QString url =
                    QUrl::fromLocalFile(files.at(next)).toString(QUrl::FullyEncoded);
                // Both arguments go into one arg() call, which fills the markers in a single pass.
                // Chained calls could take a percent escape in the URL for a marker.
                table += QStringLiteral("<img src=\"%1\" width=%2 />\n")
                             .arg(url.toHtmlEscaped(), QLatin1String(kWidth));
                ++next;
            }
            table += QStringLiteral("</td>\n");
        }
        table += QStringLiteral("</tr>\n");
    }
    replace(QStringLiteral("${__IMAGES_TABLE_CONTENTS__}"), table);
}

void ReportDocument::doPrint(QPrinter *printer)
{
    if (!printer)
        return;
    // Set before anything is measured, because width(), height() and widthMM() follow the page
    // margins.
    printer->setPageMargins(QMarginsF(2, 2, 2, 2), QPageLayout::Millimeter);

    // The photos share the paper width less 50 mm.
    const QMarginsF margins = printer->pageLayout().margins(QPageLayout::Millimeter);
    const int widthMm = printer->widthMM();
    int width = 0;
    // Avoids a division by zero for a report without photos, or for a printer that gives no width.
    // With margins of 2 mm the bracket is (2 + 2 + 1) * 10 = 50, so at a widthMm of 206 and three
    // columns each photo gets 156 / 206 / 3, about a quarter of the pixel width.
    if (imageColumns_ > 0 && widthMm > 0) {
        width =
            int(double(printer->width()) * (widthMm - (margins.left() + margins.right() + 1) * 10) /
                widthMm / imageColumns_);
    }
    html_.replace(QLatin1String(kWidth), QString::number(width));
    setHtml(html_);
    qDebug() << "printer's width:" << printer->width();
    qDebug() << "image's width:" << width;

    QPainter painter(printer);
    if (!painter.isActive())
        return;
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);

    // Paint device, page size and frame margin are set on a copy, so this document's own layout is
    // not tied to one printer. The scoped pointer deletes the copy on every return below.
    QScopedPointer<QTextDocument> clone(this->clone(this));
    clone->documentLayout()->setPaintDevice(painter.device());
    // clone() does not carry over the extra formats held by the block layouts, so they are copied
    // block by block. Both documents have the same blocks in the same order.
    for (QTextBlock src = begin(), dst = clone->begin(); src.isValid() && dst.isValid();
         src = src.next(), dst = dst.next()) {
        dst.layout()->setFormats(src.layout()->formats());
    }

    const int dpiy = painter.device()->logicalDpiY();
    // 1.5 cm in device pixels: at 96 dpi, 96 * 1.5 / 2.54 = 56.7, cut to 56. The footer and the
    // page number are placed from this same margin.
    const int margin = int(dpiy * 1.5 / 2.54);
    QTextFrameFormat frame = clone->rootFrame()->frameFormat();
    frame.setMargin(margin);
    clone->rootFrame()->setFrameFormat(frame);

    const QFontMetrics header(headerFont_, painter.device());
    const int h = header.size(Qt::TextSingleLine, QStringLiteral("A")).height();
    // Two header lines of height are taken off the page. The text is broken into pages of this
    // size, and printPage() steps by the same height, so the two must agree.
    const QRectF body(0, 0, printer->width(), printer->height() - 2 * h);
    clone->setPageSize(body.size());

    const QFontMetrics defaultMetrics(clone->defaultFont(), painter.device());
    const QPointF pageNumberPos(body.width() * 0.5, body.height() - margin / 2 +
                                                        defaultMetrics.ascent() + 5 * dpiy / 72.0);

    int first = printer->fromPage();
    int last = printer->toPage();
    // QPrinter reports 0 for both ends when no range was chosen.
    if (first == 0 && last == 0) {
        first = 1;
        last = clone->pageCount();
    }
    // Keeps a chosen range inside the document: 2 to 9 on a three-page report prints pages 2 and
    // 3, and a range that starts after the last page prints nothing.
    first = qMax(first, 1);
    last = qMin(last, clone->pageCount());
    if (last < first)
        return;

    for (int i = first; i <= last; ++i) {
        printPage(i, last, &painter, clone.data(), body, pageNumberPos);
        printFooter(&painter, body, margin);
        // Asked for only between pages, so no blank sheet follows the last one. A failed page
        // change ends the print.
        if (i < last && !printer->newPage())
            return;
    }
}

bool ReportDocument::savePdf(const QString &file, const QDateTime &created)
{
    // Removing the old file first means that the size check below judges this run and not an
    // earlier output.
    QFile::remove(file);
    {
        QPrinter printer(QPrinter::ScreenResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setPageSize(QPageSize(QPageSize::A4));
        printer.setOutputFileName(file);
        doPrint(&printer);
    }
    // The size is 0 for a missing file as well as for an empty one, so this catches a painter that
    // could not start.
    if (QFileInfo(file).size() <= 0)
        return false;
    if (!created.isValid())
        return true;
    // The date has a fixed length ("D:" and fourteen digits), so the cross
    // references of the file stay right when it is replaced in place.
    QFile pdf(file);
    if (!pdf.open(QIODevice::ReadWrite))
        return false;
    QByteArray data = pdf.readAll();
    static const QByteArray key("/CreationDate (D:");
    const int at = data.indexOf(key);
    // Without the key there is nothing to replace. The PDF is complete as written, so this still
    // counts as success.
    if (at < 0)
        return true;
    const QByteArray stamp = created.toString(QStringLiteral("yyyyMMddhhmmss")).toLatin1();
    // Overwrites the fourteen digits right after the key and leaves what follows them, so the data
    // keeps its length.
    data.replace(at + key.size(), stamp.size(), stamp);
    // readAll() left the position at the end; without the seek the data would be appended as a
    // second copy.
    return pdf.seek(0) && pdf.write(data) == data.size();
}

// Draws one page as a window onto the document, which is laid out as one tall strip. For page 2
// with a body height of 1000 the painter moves up by 1000 and the clip shows 1000 to 2000. save()
// and restore() keep the shift away from the footer and the next page.
void ReportDocument::printPage(int index, int last, QPainter *painter, const QTextDocument *doc,
                               const QRectF &body, const QPointF &pageNumberPos) const
{
    painter->save();
    painter->translate(body.left(), body.top() - (index - 1) * body.height());
    const QRectF view(0, (index - 1) * body.height(), body.width(), body.height());
    painter->setClipRect(view);
    QAbstractTextDocumentLayout::PaintContext context;
    // Set explicitly, since the default palette follows the application and could give light text
    // on white paper.
    context.palette.setColor(QPalette::Text, Qt::black);
    context.clip = view;
    doc->documentLayout()->draw(painter, context);
    // A print that ends at page 1 carries no number; page 2 of 3 is marked "2-3".
    if (!pageNumberPos.isNull() && last > 1) {
        painter->setClipping(false);
        painter->setFont(doc->defaultFont());
        const QString number = QStringLiteral("%1-%2").arg(index).arg(last);
        painter->drawText(
            qRound(pageNumberPos.x() - painter->fontMetrics().horizontalAdvance(number) / 2.0),
            qRound(pageNumberPos.y() + view.top()), number);
    }
    painter->restore();
}

void ReportDocument::printFooter(QPainter *painter, const QRectF &body, int margin) const
{
    painter->save();
    QString examLabel = tr("Exam number: ");
    QString doctorLabel = tr("Doctor: ");
    examLabel.remove(QLatin1Char(' '));
    doctorLabel.remove(QLatin1Char(' '));

    // The fonts are measured on the device they are drawn on, so a printer
    // of any resolution gets the same layout.
    const QFontMetrics header(headerFont_, painter->device());
    const QFontMetrics value(valueFont_, painter->device());

    // The band ends a quarter margin above the bottom of the body and is two header lines high.
    // With a margin of 56 and a line height of 18 it starts about 50 pixels above the bottom,
    // inside the margin that the text leaves free.
    QRect band = body.toRect().adjusted(margin, margin, -margin, -(margin / 4));
    band.setTop(band.bottom() - 2 * header.height());

    const QPen pen = painter->pen();
    QPen grey = pen;
    grey.setColor(QColor(160, 160, 160));
    painter->setPen(grey);
    painter->drawLine(band.topLeft(), band.topRight());
    painter->setPen(pen);

    const QSize a = header.size(Qt::TextSingleLine, QStringLiteral("A"));
    // The top moves down by one line to serve as the baseline of the texts, which therefore stand
    // between the grey line and this edge.
    band.adjust(a.width(), a.height(), -a.width(), 0);

    painter->setFont(headerFont_);
    painter->drawText(band.topLeft(), examLabel);
    painter->setFont(valueFont_);
    painter->drawText(band.left() + header.horizontalAdvance(examLabel) + a.width(), band.top(),
                      examNumber_);

    // The doctor starts a tenth of the band right of its centre: at 600 in a band from 0 to 1000.
    const int labelX = band.center().x() + band.width() / 10;
    painter->setFont(headerFont_);
    painter->drawText(labelX, band.top(), doctorLabel);
    const int nameX = labelX + header.horizontalAdvance(doctorLabel) + a.width();
    painter->setFont(valueFont_);
    // A name too wide for the rest of the band is wrapped, at any character if need be. The
    // rectangle form of drawText() starts at the top of the text and not at its baseline, hence
    // the room begins about one line higher.
    if (value.horizontalAdvance(doctor_) > band.right() - nameX) {
        const QRect room(QPoint(nameX, band.top() - value.height() + value.leading()),
                         QPoint(band.right(), int(body.bottom())));
        painter->drawText(room, Qt::TextWrapAnywhere, doctor_);
    } else {
        painter->drawText(nameX, band.top(), doctor_);
    }
    painter->restore();
}
