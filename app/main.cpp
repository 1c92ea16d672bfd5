// Orvex start-up: each step below depends on the ones before it.

#include "app/utilhelper.h"
#include "core/instanceguard.h"
#include "core/logger.h"
#include "core/settings.h"
#include "core/startup.h"
#include "exam/recordingrecovery.h"
#include "patients/database.h"
#include "patients/databaseconfig.h"
#include "patients/patientstore.h"
#include "patients/registercopy.h"
#include "recording/avrecorder.h"
#include "shell/mainwindow.h"
#include "shell/zmessagebox.h"

extern "C" {
#include <libavdevice/avdevice.h>
}

#include <QApplication>
#include <QDebug>

#include <cstdio>

int main(int argc, char *argv[])
{
    // Before any thread starts.
    AVRecorder::limitMemoryPools();

    // "--version" prints the version and ends at once, without a display.
    {
        QStringList arguments;
        for (int i = 0; i < argc; ++i)
            arguments.append(QString::fromLocal8Bit(argv[i]));
        if (Startup::versionRequested(arguments)) {
            std::printf("orvex %s\n", ORVEX_VERSION);
            return 0;
        }
        // "--import-database FILE" copies the SQLite register in FILE into
        // the database the settings name (a shared server); "--export-database
        // FILE" copies that database into the SQLite file FILE. Neither needs
        // a display; both can run again without copying anything twice.
        for (const char *option : {"--import-database", "--export-database"}) {
            const int at = arguments.indexOf(QLatin1String(option));
            if (at < 0)
                continue;
            if (at + 1 >= arguments.size()) {
                std::fprintf(stderr, "orvex: %s needs a file\n", option);
                return 2;
            }
            QCoreApplication app(argc, argv);
            const DatabaseConfig configured = DatabaseConfig::read();
            const DatabaseConfig file = RegisterCopy::sqliteFile(arguments.at(at + 1));
            const bool importing = option[2] == 'i';
            RegisterCopy::Outcome outcome;
            const bool ok = importing ? RegisterCopy::copy(file, configured, &outcome)
                                      : RegisterCopy::copy(configured, file, &outcome);
            std::fprintf(ok ? stdout : stderr, "%s %s: %s\n",
                         qPrintable(importing ? file.describe() : configured.describe()),
                         importing ? qPrintable("-> " + configured.describe())
                                   : qPrintable("-> " + arguments.at(at + 1)),
                         qPrintable(outcome.summary()));
            return ok ? 0 : 1;
        }
    }

    // SDL draws into the live view's X11 window; it cannot draw into a Wayland
    // surface it does not own, so Orvex runs on xcb (XWayland) unless told otherwise.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "xcb");
    // SDL would otherwise turn SIGINT and SIGTERM into SDL quit events that
    // nobody reads, and the program could no longer be stopped by a signal.
    if (qEnvironmentVariableIsEmpty("SDL_NO_SIGNAL_HANDLERS"))
        qputenv("SDL_NO_SIGNAL_HANDLERS", "1");

    // High-DPI scaling, before the application object exists.
    QCoreApplication::setAttribute(Qt::AA_EnableHighDpiScaling);

    // Register FFmpeg's capture devices.
    avdevice_register_all();

    // The application object; closing the last window ends the event loop.
    QApplication app(argc, argv);
    app.setQuitOnLastWindowClosed(false);
    QObject::connect(&app, &QGuiApplication::lastWindowClosed, &app, [&app] {
        qDebug() << "exit";
        app.quit();
    });

    // The log file named on the command line, else by the "debug" setting.
    const QString programDir = QCoreApplication::applicationDirPath();
    QString logPath = Startup::logPathFromArguments(app.arguments());
    if (logPath.isEmpty())
        logPath = Settings::read(QStringLiteral("debug"), QString());

    // The log file and the message handler.
    if (!logPath.isEmpty()) {
        logPath = Startup::absoluteLogPath(logPath, programDir);
        qDebug().noquote() << "log file:" << logPath;
        Logger::setFilePath(logPath);
        Logger::install();
    }

    // The style sheet.
    app.setStyleSheet(Startup::styleSheet(programDir, UtilHelper::productType()));

    // A single instance.
    InstanceGuard instance;
    if (!instance.acquire()) {
        Startup::loadLanguage();
        ZMessageBox::information(
            nullptr, QCoreApplication::translate("main", "Remind"),
            QCoreApplication::translate("main", "Start failed, check if it is running"));
        return 0;
    }

    // The hub: it repairs the record root.
    UtilHelper::instance();

    // Recordings the last run could not finish (it was killed, the power
    // went) are finished and entered before anything else can record.
    QObject recoveryWait;
    const QList<RecordingRecovery::Recovered> recovered = RecordingRecovery::run(&recoveryWait);

    // The main window (menus, forms, device list, button reader, timers,
    // the saved language), maximised, and the event loop.
    auto *window = new MainWindow;
    window->showMaximized();

    // A patient database that cannot store patients is said once, over
    // the window, with the file and the reason; the file is left as it is.
    // The box is modal but shown without an event loop of its own, so the
    // start (device list, camera) goes on behind it.
    // A database server that cannot be reached, at start or later, is said
    // once per loss; capture goes on and the rows of its files are kept on
    // this computer until the server is back.
    auto serverLost = [window](const QString &reason) {
        auto *box = new ZMessageBox(window);
        box->setModal(true);
        box->setInformation(
            QCoreApplication::translate("main", "Warning"),
            QCoreApplication::translate(
                "main", "The patient database server cannot be reached. Photos and videos are "
                        "still stored, and their records are written when the server is back.\n"
                        "Server: %1\nReason: %2")
                .arg(DatabaseConfig::read().describe(), reason));
        QObject::connect(box, &QDialog::finished, box, &QObject::deleteLater);
        box->show();
    };
    if (Database *database = Database::instance()) {
        QObject::connect(database, &Database::serverLost, window, serverLost);
        if (database->isLost())
            serverLost(database->lostReason());
        // Records kept while the server was away in an earlier run.
        PatientStore::writePendingRecords();
    }
    Database::checkWritable(window, [window](const QString &reason) {
        if (reason.isEmpty())
            return;
        // A server that is away has said so already.
        if (Database::instance() && Database::instance()->isLost())
            return;
        const QString path = Database::filePath();
        qDebug() << "patient database cannot be used:" << path << reason;
        auto *box = new ZMessageBox(window);
        box->setModal(true);
        box->setInformation(
            QCoreApplication::translate("main", "Warning"),
            QCoreApplication::translate("main", "The patient database cannot be opened, so no "
                                                "patient can be stored.\nFile: %1\nReason: %2")
                .arg(path, reason));
        QObject::connect(box, &QDialog::finished, box, &QObject::deleteLater);
        box->show();
    });

    // The recovered recordings are told once, over the window, in the
    // window's language; their journals are gone, so the next start is quiet.
    const QString recoveredText = RecordingRecovery::notice(recovered, window);
    if (!recoveredText.isEmpty()) {
        qDebug().noquote() << "recovery notice:" << recoveredText;
        auto *box = new ZMessageBox(window);
        box->setModal(true);
        box->setInformation(QCoreApplication::translate("main", "Remind"), recoveredText);
        QObject::connect(box, &QDialog::finished, box, &QObject::deleteLater);
        box->show();
    }

    const int result = app.exec();

    // Shutdown: the window, the socket, then the application object with the hub.
    delete window;
    instance.release();
    qDebug() << "close sock";
    return result;
}
