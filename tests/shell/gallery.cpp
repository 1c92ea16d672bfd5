// Pictures of the screens a new user meets first, in one language, for
// reviewing their looks: each screen is built with the program's style sheet
// and translation, filled as it is in use (a database that cannot be
// reached, a worklist server with today's items, a report of two pages),
// and saved as <screen>.png. scripts/screenshot --screens runs it for every
// language; it needs a fresh HOME (its settings and register are written
// there) and an X display.
//
//   orvex_gallery --bin <folder of orvex> --lang en|de|zh --out <folder>
#include "core/settings.h"
#include "core/startup.h"
#include "dicom/pacsdialog.h"
#include "dicom/worklistdialog.h"
#include "exam/cameraoperator.h"
#include "exam/sendprogressdialog.h"
#include "patients/databasedialog.h"
#include "reports/exportreportdialog.h"
#include "reports/reportdocument.h"
#include "reports/reportpreviewerdialog.h"
#include "shell/mainwindow.h"
#include "shell/zmessagebox.h"
#include "tests/dicom/dicomtestsupport.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QCommandLineParser>
#include <QDate>
#include <QDir>
#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QPrintPreviewWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTranslator>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>

namespace {

// Upper limit in milliseconds, one minute, for the waits made through waitFor(); a wait ends as
// soon as its condition holds.
constexpr int WaitMs = 60000;

// Takes the picture of a screen that the caller has already shown. It returns false when the
// window does not appear or the file cannot be written, and the callers pass that on towards the
// exit code.
bool save(QWidget *screen, const QString &folder, const QString &name)
{
    screen->activateWindow();
    if (!QTest::qWaitForWindowExposed(screen))
        return false;
    QTest::qWait(300); // lets the style and the layout settle before the picture
    const QString path = folder + QLatin1Char('/') + name + QStringLiteral(".png");
    // grab() renders the widget and its children rather than copying the display, so other windows
    // lying over it do not get into the picture. The file name's ending selects the PNG format.
    const bool saved = screen->grab().save(path);
    std::printf("%s %s\n", saved ? "saved" : "could not save", qPrintable(path));
    return saved;
}

// Keeps handling events while it waits, which lets timers, sockets and dialogs make progress.
// False means the time ran out.
bool waitFor(const std::function<bool()> &done)
{
    return QTest::qWaitFor(done, WaitMs);
}

bool home(const QString &out)
{
    MainWindow window;
    window.resize(1600, 900);
    window.show();
    auto *newPatient = window.findChild<QAbstractButton *>(QStringLiteral("pushButtonNewPatient"));
    if (!newPatient)
        return false;
    newPatient->click();
    bool saved = save(&window, out, QStringLiteral("home-new-patient"));
    // This button may be absent: the second picture is then left out and the result is that of the
    // first.
    if (auto *list = window.findChild<QAbstractButton *>(QStringLiteral("pushButtonRecord"))) {
        list->click();
        // save() stands before the &&, so this picture is taken even when the previous one failed.
        saved = save(&window, out, QStringLiteral("home-patient-list")) && saved;
    }
    return saved;
}

bool database(const QString &out)
{
    DatabaseDialog dialog;
    dialog.findChild<QComboBox *>(QStringLiteral("comboBoxDriver"))->setCurrentIndex(1);
    dialog.findChild<QLineEdit *>(QStringLiteral("lineEditHost"))
        ->setText(QStringLiteral("127.0.0.1"));
    // Nobody serves port 1 of the loopback: the test fails at once.
    dialog.findChild<QSpinBox *>(QStringLiteral("spinBoxPort"))->setValue(1);
    dialog.findChild<QLineEdit *>(QStringLiteral("lineEditName"))->setText(QStringLiteral("orvex"));
    dialog.findChild<QLineEdit *>(QStringLiteral("lineEditUser"))->setText(QStringLiteral("orvex"));
    dialog.show();
    auto *test = dialog.findChild<QPushButton *>(QStringLiteral("msgButtonTest"));
    test->click();
    // The test button being enabled again marks the end of the connection test. This relies on the
    // click having disabled it before returning; otherwise the wait would end at once.
    if (!waitFor([test] { return test->isEnabled(); }))
        return false;
    return save(&dialog, out, QStringLiteral("database"));
}

// Runs before worklist() in the list in main(), so the pacs.ourae value written there has not been
// stored yet when this dialog opens.
bool pacs(const QString &out)
{
    PACSDialog dialog;
    dialog.show();
    return save(&dialog, out, QStringLiteral("pacs"));
}

bool worklist(const QString &out)
{
    // Declared before the server, so it is destroyed after it and the folder outlasts the server
    // that was started with it.
    QTemporaryDir folder;
    // DICOM's date form without separators: 5 March 2026 gives "20260305".
    const QString today = QDate::currentDate().toString(QStringLiteral("yyyyMMdd"));
    // The first field names the DICOM character set of the entry: ISO_IR 100 is Latin-1, enough
    // for the umlauts, and ISO_IR 192 is UTF-8, needed for the Chinese name. The ^ separates
    // family name and given name.
    const QList<DicomTest::WorklistEntry> entries{
        {"ISO_IR 100", QStringLiteral("Müller^Jürgen"), "P100", "ACC100",
         "1.2.826.0.1.3680043.9.7782.1", "ES", "ORVEX", today, "093000"},
        {"ISO_IR 192", QStringLiteral("张^伟"), "P200", "ACC200", "1.2.826.0.1.3680043.9.7782.2",
         "ES", "ORVEX", today, "1415", "19751231", "F"},
        {"ISO_IR 100", QStringLiteral("Lee^Ann"), "P600", "ACC600", "1.2.826.0.1.3680043.9.7782.6",
         "ES", "ORVEX", today, "1530"},
    };
    DicomTest::Peer server;
    const quint16 port =
        DicomTest::startWorklistServer(server, folder.path(), QStringLiteral("RIS"), entries);
    if (port == 0)
        return false;
    // The server's port is known only once it runs, so these settings are written after the start
    // and before the dialog is built.
    Settings::write(QStringLiteral("worklist.host"), QStringLiteral("127.0.0.1"));
    Settings::write(QStringLiteral("worklist.port"), QString::number(port));
    Settings::write(QStringLiteral("worklist.aet"), QStringLiteral("RIS"));
    Settings::write(QStringLiteral("pacs.ourae"), QStringLiteral("ORVEX"));
    WorklistDialog dialog;
    dialog.show();
    dialog.findChild<QPushButton *>(QStringLiteral("pushButtonQuery"))->click();
    auto *table = dialog.findChild<QTableWidget *>(QStringLiteral("tableWidgetItems"));
    // Both conditions are needed: the table could be full while the query is still running, and a
    // query that ended with fewer than the three rows must not be photographed. In that case the
    // wait runs its full minute and the screen fails.
    if (!waitFor([&] { return !dialog.isQuerying() && table->rowCount() == entries.size(); }))
        return false;
    return save(&dialog, out, QStringLiteral("worklist"));
}

bool preview(const QString &out)
{
    // Declared first so that it is destroyed last: the document is given paths into this folder,
    // and the files have to exist while the preview is open.
    QTemporaryDir folder;
    QStringList pictures;
    const QColor colours[] = {Qt::darkRed,     Qt::darkGreen,  Qt::darkBlue, Qt::darkCyan,
                              Qt::darkMagenta, Qt::darkYellow, Qt::gray,     Qt::red};
    for (const QColor &colour : colours) {
        QImage picture(640, 360, QImage::Format_RGB32);
        picture.fill(colour);
        // Numbered by the pictures stored so far, so the eight colours become 0.png to 7.png.
        const QString path = folder.filePath(QStringLiteral("%1.png").arg(pictures.size()));
        if (!picture.save(path))
            return false;
        pictures << path;
    }
    // The dialog below gets a pointer to this document, so the document is declared first and
    // outlives it.
    ReportDocument document(1, nullptr);
    document.setName(QStringLiteral("Müller Jürgen"));
    document.setIdNumber(QStringLiteral("P100"));
    document.setExamNumber(QStringLiteral("2026121800001"));
    document.setGender(QStringLiteral("M"));
    document.setAge(QStringLiteral("66"));
    document.setAdmissionNumber(QStringLiteral("A-2026-0815"));
    document.setExamPart(QStringLiteral("Stomach"));
    document.setClinical(QStringLiteral("Epigastric pain"));
    document.setImages(pictures);
    QString findings;
    // Forty lines of findings make the report long enough for a second page, which the wait below
    // insists on.
    for (int i = 1; i <= 40; ++i)
        findings += QStringLiteral("Finding %1: mucosa inspected, no lesion seen.\n").arg(i);
    document.setFindings(findings);
    document.setPathologic(QStringLiteral("None"));
    document.setSuggestion(QStringLiteral("Control in one year."));
    document.setDoctor(QStringLiteral("Dr. Weiß"));
    ReportPreviewerDialog dialog(&document);
    dialog.show();
    // The pages are counted while events are handled, so the number is waited for and not read
    // once.
    if (!waitFor([&] { return dialog.previewWidget()->pageCount() >= 2; })) {
        std::fprintf(stderr, "orvex_gallery: the report has %d page(s)\n",
                     dialog.previewWidget()->pageCount());
        return false;
    }
    // The preview widget counts pages from 1, so pageCount() is itself the number of the last
    // page.
    dialog.previewWidget()->setCurrentPage(1);
    bool saved = save(&dialog, out, QStringLiteral("report-preview-first"));
    dialog.previewWidget()->setCurrentPage(dialog.previewWidget()->pageCount());
    saved = save(&dialog, out, QStringLiteral("report-preview-last")) && saved;
    dialog.findChild<QPushButton *>(QStringLiteral("pushButtonFitWidth"))->click();
    // The page is chosen again after the change of zoom, so the picture shows the last page
    // wherever the new zoom left the view.
    dialog.previewWidget()->setCurrentPage(dialog.previewWidget()->pageCount());
    return save(&dialog, out, QStringLiteral("report-preview-last-width")) && saved;
}

bool wizard(const QString &out)
{
    ExportReportDialog dialog;
    dialog.resize(1280, 800);
    dialog.show();
    bool saved = save(&dialog, out, QStringLiteral("report-wizard-first"));
    // Its last page, with the outputs (reached with photos and a patient).
    auto *pages = dialog.findChild<QStackedWidget *>(QStringLiteral("stackedWidgetReport"));
    if (!pages)
        return false;
    // Stack indexes start at 0, hence the - 1. Setting the index directly goes past the wizard's
    // own steps and whatever they ask for.
    pages->setCurrentIndex(pages->count() - 1);
    return save(&dialog, out, QStringLiteral("report-wizard-last")) && saved;
}

// The texts the program gives after a failed recording and a failed send,
// in the box it gives them in.
bool messages(const QString &out)
{
    bool saved = true;
    // The texts come from the program's own functions, so a change of wording there shows up in
    // the pictures. The first one includes the system's text for a full disk, which follows the
    // process's locale and not the translation loaded in main().
    const std::pair<const char *, QString> shown[] = {
        {"message-recording-disk-full",
         CameraOperator::recordFailureText(QString::fromLocal8Bit(std::strerror(ENOSPC)), 3.9)},
        {"message-send-failed",
         SendProgressDialog::outcomeText(false, 1, 3, false,
                                         QStringLiteral("DUL network read timeout"))},
    };
    for (const auto &message : shown) {
        ZMessageBox box;
        // The context has to be the one under which the translation file holds "Warning"; with
        // another one the English word would stay.
        box.setInformation(QCoreApplication::translate("CameraOperator", "Warning"),
                           message.second);
        box.show();
        saved = save(&box, out, QLatin1String(message.first)) && saved;
    }
    return saved;
}

} // namespace

// Exit codes: 2 for missing arguments or a picture folder that cannot be created, 1 for a missing
// translation or a screen that failed, 0 when all screens succeeded.
int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QCommandLineParser parser;
    const QCommandLineOption binOption(QStringLiteral("bin"), QStringLiteral("orvex's folder"),
                                       QStringLiteral("folder"));
    const QCommandLineOption langOption(QStringLiteral("lang"), QStringLiteral("en, de or zh"),
                                        QStringLiteral("language"), QStringLiteral("en"));
    const QCommandLineOption outOption(QStringLiteral("out"), QStringLiteral("picture folder"),
                                       QStringLiteral("folder"));
    parser.addOptions({binOption, langOption, outOption});
    parser.process(app);
    const QString bin = parser.value(binOption);
    const QString out = parser.value(outOption);
    const QString language = parser.value(langOption);
    // mkpath() also creates missing parent folders and succeeds when the folder is already there.
    // It is reached only when both options are given.
    if (bin.isEmpty() || out.isEmpty() || !QDir().mkpath(out)) {
        std::fprintf(stderr, "orvex_gallery: --bin and --out are needed\n");
        return 2;
    }
    // A language other than de or zh gives an empty name: no translator is loaded and the texts
    // stay as written in the source.
    const QString file = language == QLatin1String("de")   ? QStringLiteral("orvex_de.qm")
                         : language == QLatin1String("zh") ? QStringLiteral("orvex_zh_CN.qm")
                                                           : QString();
    // Lives until the end of main(), because the application keeps only a pointer to an installed
    // translator.
    QTranslator translator;
    if (!file.isEmpty()) {
        if (!translator.load(bin + QStringLiteral("/lang/") + file)) {
            std::fprintf(stderr, "orvex_gallery: no translation %s\n", qPrintable(file));
            return 1;
        }
        // Installed before the first screen is built, since widgets usually fetch their translated
        // texts while they are set up.
        QApplication::installTranslator(&translator);
    }
    // Stored so that code reading this setting agrees with the translator installed above; it is
    // empty for English.
    Settings::write(QStringLiteral("language"), file);
    Settings::write(QStringLiteral("path"), QDir::homePath() + QStringLiteral("/records"));
    // A worklist server is set, so the home page shows its Worklist button.
    Settings::write(QStringLiteral("worklist.host"), QStringLiteral("127.0.0.1"));
    // Set on the application, so it reaches the windows and dialogs that the screen functions
    // create later.
    app.setStyleSheet(Startup::styleSheet(bin, 1));

    bool all = true;
    // They run in this order and share the stored settings, so what one screen writes is there for
    // those after it.
    const std::function<bool(const QString &)> screens[] = {home,    database, pacs,    worklist,
                                                            preview, wizard,   messages};
    for (const auto &screen : screens)
        all = screen(out) && all;
    return all ? 0 : 1;
}
