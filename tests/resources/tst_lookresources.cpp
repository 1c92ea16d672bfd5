/*
 * Checks the style sheets and pictures in the program's Qt resources, then applies a sheet to real
 * widgets and reads back the sizes they get. A slot ending in _data fills a table, and Qt Test
 * runs the slot of the same name once per row, so covering one more picture or widget means adding
 * a row. Sheets are read through a helper that gives an empty string on failure, so the tests
 * guard against comparing or scanning nothing. The tests that style widgets share the
 * application-wide style sheet and clear it after measuring.
 */
#include "tests/support/testhome.h"

#include <QApplication>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWidget>

#include <memory>

// The built-in look: both style sheets, the pictures they and the forms name,
// and the sizes the sheets give to the widgets whose size is fixed.
class TestLookResources : public QObject
{
    Q_OBJECT

private slots:
    void sheetsHaveTheSameRules();
    void besideTheProgramEqualsBuiltIn_data();
    void besideTheProgramEqualsBuiltIn();
    void everySheetPictureExists();
    void namedPictures_data();
    void namedPictures();
    void sheetParses();
    void fixedSizes_data();
    void fixedSizes();
};

// Reads a resource when the path starts with ":", otherwise a file on disk. A file that cannot be
// opened and an empty file both give an empty string, so callers have to check for that
// themselves.
static QString readAll(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(file.readAll());
}

// The sheet without its leading comment, which names the product.
static QString rules(const QString &sheet)
{
    const int end = sheet.indexOf(QStringLiteral("*/"));
    return end < 0 ? sheet : sheet.mid(end + 2);
}

void TestLookResources::sheetsHaveTheSameRules()
{
    const QString standard = readAll(QStringLiteral(":/style.qss"));
    const QString industry = readAll(QStringLiteral(":/style-industry.qss"));
    // Two unreadable sheets would compare equal as empty strings; this size and the headings
    // checked next rule that out.
    QVERIFY(standard.size() > 1000);
    QVERIFY(standard.startsWith(QStringLiteral("/* Orvex, standard product")));
    QVERIFY(industry.startsWith(QStringLiteral("/* Orvex, industrial product")));
    // The text is compared character for character, so a difference in spacing or in a later
    // comment fails as well.
    QCOMPARE(rules(industry), rules(standard));
}

// Each name is used twice, for the file in the program's folder and for the resource, so both must
// carry the same file name.
void TestLookResources::besideTheProgramEqualsBuiltIn_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("standard") << "style.qss";
    QTest::newRow("industrial") << "style-industry.qss";
}

void TestLookResources::besideTheProgramEqualsBuiltIn()
{
    QFETCH(QString, name);
    const QString beside = readAll(TestHome::binDir() + QLatin1Char('/') + name);
    // Without this check a sheet missing in both places would pass, as empty equals empty.
    QVERIFY2(!beside.isEmpty(), qPrintable(name));
    QCOMPARE(beside, readAll(QLatin1Char(':') + name));
}

void TestLookResources::everySheetPictureExists()
{
    // Captures what stands between the brackets, up to the first ")": url(:/img/x.png) gives
    // ":/img/x.png". Quotes would be captured too and fail the prefix check below.
    const QRegularExpression url(QStringLiteral("url\\(([^)]*)\\)"));
    int seen = 0;
    for (const QString &sheet :
         {QStringLiteral(":/style.qss"), QStringLiteral(":/style-industry.qss")}) {
        auto it = url.globalMatch(readAll(sheet));
        while (it.hasNext()) {
            const QString path = it.next().captured(1).trimmed();
            QVERIFY2(path.startsWith(QStringLiteral(":/img/")), qPrintable(path));
            // Loading the picture tests more than its presence: a file that Qt cannot decode gives
            // a null image too.
            QVERIFY2(!QImage(path).isNull(), qPrintable(path));
            ++seen;
        }
    }
    // An unreadable sheet has no matches and would pass the loop unnoticed. The count runs over
    // both sheets, so one picture in either is enough here.
    QVERIFY(seen > 0);
}

void TestLookResources::namedPictures_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QSize>("size");
    const QString states[] = {QStringLiteral("a-Normal"), QStringLiteral("b-Hover"),
                              QStringLiteral("c-Pressed")};
    // Adds three rows per call, one for each state: "01-Home/01" becomes
    // ":/img/01-Home/01a-Normal.png", then the b-Hover and c-Pressed pictures.
    auto stateRows = [&](const QString &stem, QSize size) {
        for (const QString &state : states) {
            const QString path = QStringLiteral(":/img/") + stem + state + QStringLiteral(".png");
            QTest::newRow(qPrintable(path)) << path << size;
        }
    };
    auto row = [](const QString &name, QSize size) {
        const QString path = QStringLiteral(":/img/") + name;
        QTest::newRow(qPrintable(path)) << path << size;
    };
    // Several of these sizes return as widget sizes in fixedSizes_data, such as 60x40 and 130x130,
    // so look there too when a size changes.
    stateRows(QStringLiteral("01-Home/01"), QSize(60, 40));
    stateRows(QStringLiteral("01-Home/02"), QSize(60, 40));
    stateRows(QStringLiteral("01-Home/03"), QSize(60, 40));
    stateRows(QStringLiteral("01-Home/09"), QSize(130, 130));
    row(QStringLiteral("01-Home/04.png"), QSize(100, 32));
    for (const char *name : {"05", "06", "07", "08"})
        row(QStringLiteral("01-Home/%1.png").arg(QLatin1String(name)), QSize(24, 24));
    stateRows(QStringLiteral("02-NewPatient/01"), QSize(30, 30));
    stateRows(QStringLiteral("03-Info-Image/01"), QSize(50, 50));
    stateRows(QStringLiteral("03-Info-Image/02"), QSize(150, 50));
    stateRows(QStringLiteral("03-Info-Image/03"), QSize(80, 44));
    stateRows(QStringLiteral("03-Info-Image/04"), QSize(60, 40));
    stateRows(QStringLiteral("03-Info-Image/05"), QSize(60, 40));
    stateRows(QStringLiteral("03-Info-Image/06"), QSize(60, 40));
    stateRows(QStringLiteral("04-Info-Video/01"), QSize(80, 44));
    row(QStringLiteral("04-Info-Video/02.png"), QSize(50, 50));
    row(QStringLiteral("07-Report/04.png"), QSize(50, 50));
    for (int n = 1; n <= 5; ++n) {
        // The number is padded to two digits, so n = 3 names "03.png" here and "03a.png" below.
        row(QStringLiteral("08-KeySetting/%1.png").arg(n, 2, 10, QLatin1Char('0')),
            QSize(140, 100));
        row(QStringLiteral("08-KeySetting/%1a.png").arg(n, 2, 10, QLatin1Char('0')),
            QSize(140, 100));
    }
}

void TestLookResources::namedPictures()
{
    QFETCH(QString, path);
    QFETCH(QSize, size);
    const QImage image(path);
    QVERIFY2(!image.isNull(), qPrintable(path));
    QCOMPARE(image.size(), size);
    // This looks at the image format only; a fully opaque picture stored with an alpha channel
    // passes.
    QVERIFY(image.hasAlphaChannel());
}

// A Qt message handler is a plain function without a context argument, so what it collects has to
// live outside the test object.
static QStringList captured;

static void capture(QtMsgType, const QMessageLogContext &, const QString &text)
{
    captured << text;
}

void TestLookResources::sheetParses()
{
    for (const QString &sheet :
         {QStringLiteral(":/style.qss"), QStringLiteral(":/style-industry.qss")}) {
        captured.clear();
        // Installed before the sheet is set, because Qt reports a sheet it cannot parse as a
        // warning message and not as a return value.
        const QtMessageHandler previous = qInstallMessageHandler(capture);
        qApp->setStyleSheet(readAll(sheet));
        QWidget widget;
        auto *button = new QPushButton(&widget);
        // Set before polishing, since that is when selectors naming an object are matched.
        button->setObjectName(QStringLiteral("pushButtonNew"));
        widget.ensurePolished();
        button->ensurePolished();
        // Read while the sheet is still in force; it is taken away two lines below.
        const int width = button->minimumWidth();
        // Restored before the checks, because a failing check returns from the function at once
        // and would leave capture() swallowing later messages.
        qInstallMessageHandler(previous);
        qApp->setStyleSheet(QString());
        QVERIFY2(captured.isEmpty(), qPrintable(sheet + QLatin1String(": ") + captured.join('\n')));
        // The parent has no object name here, so the 130 must come from a rule that does not
        // depend on the page around the button.
        QCOMPARE(width, 130);
    }
}

// The parent name recreates the container that a selector may ask for. Equal minimum and maximum
// mean a fixed size.
void TestLookResources::fixedSizes_data()
{
    QTest::addColumn<QString>("parentName");
    QTest::addColumn<QString>("className");
    QTest::addColumn<QString>("objectName");
    QTest::addColumn<QSize>("minimum");
    QTest::addColumn<QSize>("maximum");
    QTest::newRow("home navigation button")
        << "widgetButtons"
        << "QPushButton"
        << "pushButtonPreview" << QSize(60, 40) << QSize(60, 40);
    QTest::newRow("home indicator") << "widgetButtons"
                                    << "QLabel"
                                    << "labelIndicatorPreview" << QSize(32, 2) << QSize(32, 2);
    QTest::newRow("new patient") << "stackedWidgetPageNewPatient"
                                 << "QPushButton"
                                 << "pushButtonNew" << QSize(130, 130) << QSize(130, 130);
    QTest::newRow("examination tab") << "widgetButtonsDiag"
                                     << "QPushButton"
                                     << "pushButtonCamera" << QSize(60, 40) << QSize(60, 40);
    QTest::newRow("patient header") << "widgetButtonsDiag"
                                    << "QLabel"
                                    << "labelPatient" << QSize(400, 50) << QSize(400, 50);
    QTest::newRow("home button") << "widgetBtnRetHome"
                                 << "QToolButton"
                                 << "toolButtonHome" << QSize(50, 50) << QSize(50, 50);
    QTest::newRow("report button") << "widgetBtnExpRep"
                                   << "QToolButton"
                                   << "toolButtonReport" << QSize(150, 50) << QSize(150, 50);
    QTest::newRow("photo grid button") << "horizontalWidgetPVBtn"
                                       << "QPushButton"
                                       << "pushButtonPhoto" << QSize(80, 44) << QSize(80, 44);
    QTest::newRow("video grid button") << "horizontalWidgetPVBtn"
                                       << "QPushButton"
                                       << "pushButtonVideo" << QSize(80, 44) << QSize(80, 44);
    // Only the height is fixed: QWIDGETSIZE_MAX is Qt's value for no limit, so the width may grow
    // from 130.
    QTest::newRow("message box button")
        << "widgetMsgBoxContents"
        << "QPushButton"
        << "msgButtonOK" << QSize(130, 40) << QSize(QWIDGETSIZE_MAX, 40);
    QTest::newRow("button setting") << "widgetMsgBoxContents"
                                    << "QToolButton"
                                    << "zoomin2" << QSize(140, 100) << QSize(140, 100);
    // Here the width is fixed at 320 and the height is free.
    QTest::newRow("thumbnail panel")
        << "stackedWidgetPageCamera"
        << "QWidget"
        << "widgetThumbnail" << QSize(320, 0) << QSize(320, QWIDGETSIZE_MAX);
    QTest::newRow("home bar") << "stackedWidgetMain"
                              << "QWidget"
                              << "widgetButtons" << QSize(0, 68) << QSize(QWIDGETSIZE_MAX, 68);
    QTest::newRow("examination bar")
        << "stackedWidgetMain"
        << "QWidget"
        << "widgetButtonsDiag" << QSize(0, 68) << QSize(QWIDGETSIZE_MAX, 68);
}

void TestLookResources::fixedSizes()
{
    QFETCH(QString, parentName);
    QFETCH(QString, className);
    QFETCH(QString, objectName);
    QFETCH(QSize, minimum);
    QFETCH(QSize, maximum);

    // One sheet is enough, as sheetsHaveTheSameRules() holds the other to the same rules.
    qApp->setStyleSheet(readAll(QStringLiteral(":/style.qss")));
    QWidget parent;
    parent.setObjectName(parentName);
    auto *layout = new QVBoxLayout(&parent);
    QWidget *widget = nullptr;
    // A real object of the class is needed for selectors that name a widget type; a class name not
    // listed here gives a plain QWidget.
    if (className == QLatin1String("QPushButton")) {
        auto *button = new QPushButton(QStringLiteral("OK"), &parent);
        button->setCheckable(true);
        widget = button;
    } else if (className == QLatin1String("QLabel")) {
        widget = new QLabel(&parent);
    } else if (className == QLatin1String("QToolButton")) {
        widget = new QToolButton(&parent);
    } else {
        widget = new QWidget(&parent);
    }
    widget->setObjectName(objectName);
    layout->addWidget(widget);
    // Polishing applies the sheet without showing a window, so the sizes can be read straight
    // away.
    parent.ensurePolished();
    widget->ensurePolished();
    QCOMPARE(widget->minimumSize(), minimum);
    QCOMPARE(widget->maximumSize(), maximum);
    qApp->setStyleSheet(QString());
}

ORVEX_TEST_MAIN(TestLookResources)

#include "tst_lookresources.moc"
