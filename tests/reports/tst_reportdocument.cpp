/*
 * Fills ReportDocument objects, saves them as PDF and judges the PDF itself: its text, page count,
 * images and the colours on a rendered page. A test writes its settings first, then makes the
 * document, sets its own special values, lets fillAll() supply the rest and calls savePdf(). That
 * order matters because the first value set for a field stays. The tests share one temporary
 * folder, so they save under different file names.
 */
#include "core/settings.h"
#include "reports/reportdocument.h"
#include "tests/reports/reporttestkit.h"
#include "tests/support/testhome.h"

#include <QPrinter>
#include <QTemporaryDir>
#include <QTranslator>

using namespace ReportTestKit;

namespace {

// The colour at index i belongs to photo i, which is how a photo is found again on the page. The
// seventh is for the photo that must not be printed, and pictures() cannot make more than this
// list has.
const QList<QColor> kColours{Qt::red,     Qt::green, Qt::blue,           Qt::yellow,
                             Qt::magenta, Qt::cyan,  QColor(255, 128, 0)};

// A report with every field set to a recognisable value. A field set before
// keeps its value: each placeholder is filled once.
void fillAll(ReportDocument &doc, bool withDoctor = true)
{
    doc.setName(QStringLiteral("John Smith"));
    doc.setGender(QStringLiteral("Male"));
    doc.setAge(QStringLiteral("47"));
    doc.setIdNumber(QStringLiteral("ID-4711"));
    doc.setAdmissionNumber(QStringLiteral("ADM-0815"));
    doc.setExamPart(QStringLiteral("Stomach"));
    doc.setClinical(QStringLiteral("Dyspepsia"));
    doc.setFindings(QStringLiteral("Mucosa normal"));
    doc.setPathologic(QStringLiteral("No atypia"));
    doc.setSuggestion(QStringLiteral("Control in one year"));
    doc.setExamNumber(QStringLiteral("2026121500042"));
    // Callers that pass false have already set a doctor of their own, in one case an empty one.
    if (withDoctor)
        doc.setDoctor(QStringLiteral("Dr. Weber"));
}

// The usable width of the report's printer in its device pixels, and that
// printer's resolution.
int usableWidth(int *resolution)
{
    // Sets up a printer for PDF output on A4 with 2 mm margins, only to ask for its measures;
    // nothing is printed on it.
    QPrinter printer(QPrinter::ScreenResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setPageSize(QPageSize(QPageSize::A4));
    printer.setPageMargins(QMarginsF(2, 2, 2, 2), QPageLayout::Millimeter);
    *resolution = printer.resolution();
    // Takes 50 mm off the printable width and converts the rest to device pixels. A4 is 210 mm
    // wide, so about 206 mm are printable and 156 remain, a share of about 0.757. The result is
    // cut to whole pixels.
    return int(double(printer.width()) * (printer.widthMM() - 50) / printer.widthMM());
}

} // namespace

class TestReportDocument : public QObject
{
    Q_OBJECT
private:
    // Lives as long as the test object and deletes its content at the end, so files made for one
    // data row are still there for the next.
    QTemporaryDir dir_;

    QString pdf(const QString &name) const { return dir_.filePath(name + QStringLiteral(".pdf")); }

    // Returns the paths of the first count photos, in the order of kColours; count may be 0 but
    // not more than the number of colours.
    QStringList pictures(int count)
    {
        QStringList files;
        for (int i = 0; i < count; ++i) {
            const QString file = dir_.filePath(QStringLiteral("photo%1.png").arg(i));
            // An existing photo can be reused, since file i has the same size and colour in every
            // row.
            if (!QFileInfo::exists(file))
                makePicture(file, QSize(320, 240), kColours.at(i));
            files << file;
        }
        return files;
    }

private slots:
    void init()
    {
        // Without stored values the report falls back to its default title, which some tests look
        // for.
        QFile::remove(Settings::filePath());
        QVERIFY(dir_.isValid());
    }

    void everyHeaderAndValueIsPrinted()
    {
        // Both values come from the settings and not from a setter, so they are written before the
        // document is made.
        Settings::write("hospital", "St. Mary Hospital");
        Settings::write("department", "Gastroenterology");
        ReportDocument doc(1, nullptr);
        fillAll(doc);
        doc.setImages({});
        QVERIFY(doc.savePdf(pdf("all")));
        QCOMPARE(pdfInfo(pdf("all"), "Pages"), QStringLiteral("1"));
        const QString text = pdfText(pdf("all"));
        for (const char *expected :
             {"St. Mary Hospital", "Endoscopic Examination Report", "Name: John Smith",
              "Gender: Male", "Age: 47", "ID number: ID-4711", "Admission number: ADM-0815",
              "Examination part: Stomach", "Department: Gastroenterology",
              "Clinical diagnosis: Dyspepsia", "Findings:", "Mucosa normal",
              "Pathologic diagnosis:", "No atypia", "Suggestion:", "Control in one year",
              "Examnumber: 2026121500042", "Doctor: Dr. Weber"})
            QVERIFY2(text.contains(QLatin1String(expected)), expected);
        // The footer labels lose their spaces; a one-page report has no number.
        QVERIFY(!text.contains(QStringLiteral("Exam number:")));
        // A page number has the form page-count, so a single page would read "1-1"; none of the
        // values filled in contains that text.
        QVERIFY(!text.contains(QStringLiteral("1-1")));
    }

    void titleComesFromReportName()
    {
        // A stored name has to replace the default title, so the test looks for the one and for
        // the absence of the other.
        Settings::write("reportname", "Gastroscopy Report");
        ReportDocument doc(1, nullptr);
        fillAll(doc);
        QVERIFY(doc.savePdf(pdf("title")));
        const QString text = pdfText(pdf("title"));
        QVERIFY(text.contains(QStringLiteral("Gastroscopy Report")));
        QVERIFY(!text.contains(QStringLiteral("Endoscopic Examination Report")));
    }

    void typedMarkupIsPrintedLiterally()
    {
        // The hospital comes from the settings and the other texts from setters; both ways have to
        // escape markup characters.
        Settings::write("hospital", "A & B <Clinic>");
        ReportDocument doc(1, nullptr);
        doc.setName(QStringLiteral("<b>Bold</b> & Co"));
        doc.setFindings(QStringLiteral("polyp < 5 mm, > 3 mm"));
        doc.setSuggestion(QStringLiteral("size < 5 mm"));
        doc.setDoctor(QStringLiteral("Dr. <i>"));
        // Comes after the special values, which therefore stay, and fills only what is still open.
        fillAll(doc, false);
        QVERIFY(doc.savePdf(pdf("markup")));
        const QString text = pdfText(pdf("markup"));
        for (const char *expected : {"A & B <Clinic>", "Name: <b>Bold</b> & Co",
                                     "polyp < 5 mm, > 3 mm", "size < 5 mm", "Doctor: Dr. <i>"})
            QVERIFY2(text.contains(QLatin1String(expected)), expected);
        // The rest of the report is still there after the stray "<".
        QVERIFY(text.contains(QStringLiteral("Pathologic diagnosis:")));
        QVERIFY(text.contains(QStringLiteral("No atypia")));
    }

    void freeTextsKeepTheirLineBreaks()
    {
        ReportDocument doc(1, nullptr);
        // HTML shows a plain newline as a space, so the break survives only if the document
        // converts it.
        doc.setFindings(QStringLiteral("first finding\nsecond finding"));
        fillAll(doc);
        QVERIFY(doc.savePdf(pdf("lines")));
        const QStringList lines = pdfLines(pdf("lines"));
        // Looks for a whole line, so two findings run together on one line would give -1 here.
        const int first = lines.indexOf(QStringLiteral("first finding"));
        QVERIFY2(first >= 0, qPrintable(lines.join('|')));
        // value() returns an empty string past the end of the list, so a missing second line fails
        // the comparison instead of stopping the program.
        QCOMPARE(lines.value(first + 1), QStringLiteral("second finding"));
    }

    void chineseNamePrints()
    {
        ReportDocument doc(1, nullptr);
        doc.setName(QStringLiteral("张伟"));
        fillAll(doc);
        QVERIFY(doc.savePdf(pdf("chinese")));
        QVERIFY(pdfText(pdf("chinese")).contains(QStringLiteral("Name: 张伟")));
    }

    void emptyDoctorLeavesTheFooterNameEmpty()
    {
        ReportDocument doc(1, nullptr);
        // An empty name counts as set: the HTML then holds a run of at least 18 non-breaking
        // spaces in its place.
        doc.setDoctor(QString());
        fillAll(doc, false);
        QVERIFY(doc.html().contains(QStringLiteral("&nbsp;").repeated(18)));
        QVERIFY(doc.savePdf(pdf("nodoctor")));
        const QStringList lines = pdfLines(pdf("nodoctor"));
        QVERIFY(!lines.isEmpty());
        // The footer is the last line of text on the page, and nothing may follow its doctor
        // label.
        QVERIFY2(lines.last().endsWith(QStringLiteral("Doctor:")), qPrintable(lines.last()));
    }

    void industrialReportHasNoPersonalItems()
    {
        // The type 2 report gets the same values as the others; those it has no place for must
        // simply not appear.
        ReportDocument doc(2, nullptr);
        fillAll(doc);
        QVERIFY(doc.savePdf(pdf("industry")));
        const QString text = pdfText(pdf("industry"));
        for (const char *expected :
             {"Name: John Smith", "ID number: ID-4711", "Admission number: ADM-0815",
              "Examination part: Stomach", "Clinical diagnosis: Dyspepsia", "Doctor: Dr. Weber"})
            QVERIFY2(text.contains(QLatin1String(expected)), expected);
        // Labels are searched and not values, so a heading left without content would be noticed
        // too.
        for (const char *absent : {"Gender:", "Age:", "Findings:", "Pathologic", "Suggestion:"})
            QVERIFY2(!text.contains(QLatin1String(absent)), absent);
    }

    void photoTable_data()
    {
        QTest::addColumn<int>("photos");
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("columns");
        // No photos means no columns either; the loop in the test is then skipped, so nothing is
        // divided by 0.
        QTest::newRow("none") << 0 << 0 << 0;
        QTest::newRow("one") << 1 << 1 << 1;
        QTest::newRow("two") << 2 << 1 << 2;
        QTest::newRow("three") << 3 << 1 << 3;
        // Four photos form two rows of two, not a row of three and a single one.
        QTest::newRow("four") << 4 << 2 << 2;
        QTest::newRow("five") << 5 << 2 << 3;
        // Only six of the seven are printed, hence the same two rows of three as for six photos.
        QTest::newRow("seven") << 7 << 2 << 3;
    }

    // The photos are counted in the PDF and found on the rendered page by
    // their colours: rows and columns, the width of a photo, and nothing
    // beyond the right margin.
    void photoTable()
    {
        QFETCH(int, photos);
        QFETCH(int, rows);
        QFETCH(int, columns);
        ReportDocument doc(1, nullptr);
        fillAll(doc);
        doc.setImages(pictures(photos));
        QCOMPARE(doc.imageColumns(), columns);
        const QString file = pdf(QStringLiteral("photos%1").arg(photos));
        QVERIFY(doc.savePdf(file));
        QCOMPARE(pdfInfo(file, "Pages"), QStringLiteral("1"));
        // Six is the most a report prints, however many photos it is given.
        const int shown = qMin(photos, 6);
        QCOMPARE(pdfImageCount(file), shown);

        // Pixels per inch of the rendered page; an A4 page is then about 413 pixels wide.
        const int dpi = 50;
        const QImage page = renderPage(file, 1, dpi);
        QVERIFY(!page.isNull());
        QList<int> tops;
        QList<int> lefts;
        int resolution = 0;
        const int usable = usableWidth(&resolution);
        for (int i = 0; i < photos; ++i) {
            const QRect box = colourBox(page, kColours.at(i));
            // Photos past the sixth must leave no trace of their colour on the page.
            if (i >= 6) {
                QVERIFY2(box.isEmpty(), "a seventh photo is printed");
                continue;
            }
            QVERIFY2(!box.isEmpty(), qPrintable(QStringLiteral("photo %1 missing").arg(i)));
            // Each photo takes its share of the usable width.
            const double expected = double(usable / columns) * dpi / resolution;
            // The share is first cut to whole printer pixels, then scaled to the rendered page.
            // With three columns and a resolution of 96, a usable width of about 589 gives 196 per
            // photo, or about 102 pixels here. Three pixels are allowed for rounding.
            QVERIFY2(
                qAbs(box.width() - expected) <= 3,
                qPrintable(QStringLiteral("width %1, expected %2").arg(box.width()).arg(expected)));
            // Top edges less than 4 pixels apart count as the same row, so the list ends up with
            // one entry per row; the left edges below give the columns in the same way.
            if (!std::any_of(tops.begin(), tops.end(),
                             [&](int t) { return qAbs(t - box.top()) < 4; }))
                tops << box.top();
            if (!std::any_of(lefts.begin(), lefts.end(),
                             [&](int l) { return qAbs(l - box.left()) < 4; }))
                lefts << box.left();
        }
        QCOMPARE(tops.size(), rows);
        // This also shows that a short last row lines up: with five photos, the two in the second
        // row must share left edges with the first.
        QCOMPARE(lefts.size(), columns);
        // Filled row by row: the second photo sits beside the first.
        if (photos >= 2)
            QVERIFY(colourBox(page, kColours.at(1)).left() >
                    colourBox(page, kColours.at(0)).right());
        // Nothing reaches into the 1.5 cm right margin.
        const int margin = int(dpi * 1.5 / 2.54);
        // 50 * 1.5 / 2.54 is 29.5, cut to 29 pixels, so on a page 413 wide the ink has to end
        // before pixel 384.
        QVERIFY2(rightmostInk(page) < page.width() - margin,
                 qPrintable(QStringLiteral("%1 of %2").arg(rightmostInk(page)).arg(page.width())));
    }

    void photoInAFolderWithMarkupCharacters()
    {
        // Each of these can break an image reference in HTML: a quote ends the attribute, an
        // ampersand starts an entity and "#" starts a URL fragment. The image count shows whether
        // the file was still found.
        const QString folder = dir_.filePath(QStringLiteral("a \"b\" & c #1"));
        const QString file = folder + QStringLiteral("/photo.jpg");
        QVERIFY(makePicture(file, QSize(320, 240), Qt::red));
        ReportDocument doc(1, nullptr);
        fillAll(doc);
        doc.setImages({file});
        QVERIFY(doc.savePdf(pdf("folder")));
        QCOMPARE(pdfImageCount(pdf("folder")), 1);
    }

    void longReportNumbersItsPages()
    {
        ReportDocument doc(1, nullptr);
        QStringList lines;
        // Enough lines to fill three pages; the page count and the "-3" in the numbers below
        // depend on this amount.
        for (int i = 1; i <= 110; ++i)
            lines << QStringLiteral("finding line %1").arg(i);
        doc.setFindings(lines.join('\n'));
        fillAll(doc);
        QVERIFY(doc.savePdf(pdf("long")));
        QCOMPARE(pdfInfo(pdf("long"), "Pages"), QStringLiteral("3"));
        for (int page = 1; page <= 3; ++page) {
            const QStringList text = pdfLines(pdf("long"), page);
            const QString number = QStringLiteral("%1-3").arg(page);
            // The number has to be a line of its own, from "1-3" to "3-3", since contains() on a
            // list compares whole entries.
            QVERIFY2(text.contains(number), qPrintable(text.join('|')));
            // Every page has the footer.
            QVERIFY(text.join('\n').contains(QStringLiteral("Examnumber: 2026121500042")));
        }
    }

    void longDoctorNameWrapsInsideTheFooter()
    {
        ReportDocument doc(1, nullptr);
        // As long as the wizard lets it be: 64 characters.
        QString name;
        // Eight pieces of eight characters without a space, so there is no word boundary to wrap
        // at. The digit at the end makes each piece different, so a lost or swapped one is
        // noticed.
        for (int i = 0; i < 8; ++i)
            name += QStringLiteral("Abcdefg%1").arg(i);
        QCOMPARE(name.size(), 64);
        doc.setDoctor(name);
        fillAll(doc, false);
        QVERIFY(doc.savePdf(pdf("doctor")));
        // Every piece of the name is on the page, on more than one line.
        const QString text = pdfText(pdf("doctor"));
        // Wrapping puts line breaks into the name; with all white space removed it must read as
        // one again.
        QString joined = text;
        joined.remove(QRegularExpression(QStringLiteral("\\s")));
        QVERIFY2(joined.contains(name), qPrintable(text));
        const QStringList lines = pdfLines(pdf("doctor"));
        QVERIFY(lines.size() >= 2);
        // The whole name on the last line would mean that it was not wrapped.
        QVERIFY2(!lines.last().contains(name), qPrintable(lines.last()));
        // And nothing of it runs past the right margin.
        const int dpi = 50;
        const QImage page = renderPage(pdf("doctor"), 1, dpi);
        QVERIFY(rightmostInk(page) < page.width() - int(dpi * 1.5 / 2.54));
    }

    void translatedReport_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QStringList>("expected");
        // Only the labels are translated; a value such as "Male" is printed as it was set.
        QTest::newRow("German") << "de"
                                << QStringList{"Endoskopischer Untersuchungsbericht",
                                               "Geschlecht: Male",
                                               "Befund:", "Untersuchungsnummer: 2026121500042",
                                               "Arzt: Dr. Weber"};
        QTest::newRow("Chinese") << "zh_CN"
                                 << QStringList{"内窥镜检查报告", "性别：", "检查所见：",
                                                "检查号：", "医生："};
    }

    // The headers and the footer labels in the chosen language (the footer
    // labels without their spaces).
    void translatedReport()
    {
        QFETCH(QString, language);
        QFETCH(QStringList, expected);
        QTranslator translator;
        QVERIFY(translator.load(TestHome::binDir() +
                                QStringLiteral("/lang/orvex_%1.qm").arg(language)));
        // Installed before the document is made and removed only after saving, so texts looked up
        // at either moment are in the chosen language.
        QCoreApplication::installTranslator(&translator);
        ReportDocument doc(1, nullptr);
        fillAll(doc);
        const QString file = pdf(QStringLiteral("lang-") + language);
        // The result is kept and checked later because a failing QVERIFY returns at once, which
        // would skip the removal of the translator.
        const bool saved = doc.savePdf(file);
        QCoreApplication::removeTranslator(&translator);
        QVERIFY(saved);
        QString text = pdfText(file);
        for (const QString &line : expected)
            QVERIFY2(text.contains(line), qPrintable(line + QLatin1Char('\n') + text));
    }

    void nullPrinterDoesNothing()
    {
        ReportDocument doc(1, nullptr);
        fillAll(doc);
        // A null printer must be accepted, and the filled content must still be there afterwards.
        doc.doPrint(nullptr);
        QVERIFY(doc.html().contains(QStringLiteral("Dr. Weber")));
    }
};

ORVEX_TEST_MAIN(TestReportDocument)
#include "tst_reportdocument.moc"
