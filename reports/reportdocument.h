#pragma once

#include <QDateTime>
#include <QFont>
#include <QString>
#include <QStringList>
#include <QTextDocument>

class QPainter;
class QPrinter;
class QRectF;

// The printable examination report: an HTML template from the resources
// (standard or industrial product) whose placeholders ${__NAME__} are filled
// by the setters, printed page by page by doPrint() onto any printer (a real
// one, the PDF writer or the print preview) with the photos scaled to the
// paper, a page number on multi-page reports and a footer with the
// examination number and the doctor on every page.
//
// Every value is plain text: it is escaped as HTML text, so what the doctor
// typed is what is printed ("size < 5 mm" stays whole, a tag stays text). The
// four free texts (clinical diagnosis, findings, pathologic diagnosis,
// suggestion) keep their line breaks; the other values print on one line.
// Each placeholder is filled at its first setting; a later call finds none.
class ReportDocument : public QTextDocument
{
    Q_OBJECT
public:
    // The template of UtilHelper::productType(), with the hospital, the
    // report name and the department of the settings file filled in.
    explicit ReportDocument(QObject *parent = nullptr);
    // The same for the given product type (2: industrial, else standard).
    ReportDocument(int productType, QObject *parent);

    void setName(const QString &text);
    void setGender(const QString &text);
    void setAge(const QString &text);
    void setIdNumber(const QString &text);
    void setAdmissionNumber(const QString &text);
    void setExamPart(const QString &text);
    void setClinical(const QString &text);
    void setFindings(const QString &text);
    void setPathologic(const QString &text);
    void setSuggestion(const QString &text);
    void setExamNumber(const QString &text);
    void setDoctor(const QString &text);
    // The photo table: 1, 2 or 3 photos in one row, 4 in two rows of two,
    // 5 and more in two rows of three (the first six are shown).
    void setImages(const QStringList &files);

    // The working HTML (what doPrint() sets as the document's content).
    QString html() const { return html_; }
    int imageColumns() const { return imageColumns_; }
    // The title printed at the head: the report name of the settings file or
    // the translated default.
    QString reportTitle() const { return title_; }

    // Plain text as HTML text; with lineBreaks every carriage return and
    // every line feed becomes "<br>".
    static QString htmlText(const QString &text, bool lineBreaks = false);
    // The rows and columns of the photo table for count photos.
    static void imageGrid(int count, int *rows, int *columns);

public slots:
    // Prints the report onto printer (nothing for a null printer); with the
    // printer's page range when it has one, else every page.
    void doPrint(QPrinter *printer);

public:
    // Prints the report into a PDF file on A4 paper at screen resolution
    // (an existing file is overwritten); false when nothing was written.
    // With a valid created time the document carries it as its creation
    // date instead of the time of writing, so two outputs of one report
    // (the saved file, the copy sent to the PACS) are the same bytes.
    bool savePdf(const QString &file, const QDateTime &created = QDateTime());

private:
    void replace(const QString &placeholder, const QString &html);
    void setField(const char *headerPlaceholder, const QString &header,
                  const char *valuePlaceholder, const QString &valueHtml);
    void printPage(int index, int last, QPainter *painter, const QTextDocument *doc,
                   const QRectF &body, const QPointF &pageNumberPos) const;
    void printFooter(QPainter *painter, const QRectF &body, int margin) const;

    QString html_;
    QString title_;
    int imageColumns_ = 0;
    QString examNumber_;
    QString doctor_;
    QFont headerFont_;
    QFont valueFont_;
};
