// An installed Orvex lies in a folder its user may not write. Started with
// "-log" (the log file debug.log in the program folder) it still starts, logs
// to standard output, and says once there why the file could not be opened.
// The program and its files are copied into a folder that is then made
// read-only; root may write anything, so as root the program runs as the
// unprivileged user 65534.

#include "tests/support/orvexprocess.h"
#include "tests/support/testhome.h"
#include "tests/support/x11windows.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <unistd.h>

namespace {
const int timeout = OrvexProcess::timeout;
const QFileDevice::Permissions readOnlyFolder = QFileDevice::ReadOwner | QFileDevice::ExeOwner |
                                                QFileDevice::ReadGroup | QFileDevice::ExeGroup |
                                                QFileDevice::ReadOther | QFileDevice::ExeOther;
const QFileDevice::Permissions everybody = QFileDevice::Permissions(0x7777);

// Copies the program folder's files (program, style sheets, lang/).
bool copyProgramFolder(const QString &from, const QString &to)
{
    const QStringList files{"orvex", "style.qss", "style-industry.qss"};
    for (const QString &name : files) {
        if (!QFile::copy(from + QLatin1Char('/') + name, to + QLatin1Char('/') + name))
            return false;
    }
    if (!QDir(to).mkdir(QStringLiteral("lang")))
        return false;
    QDirIterator translations(from + QStringLiteral("/lang"), {QStringLiteral("*.qm")});
    while (translations.hasNext()) {
        const QString path = translations.next();
        if (!QFile::copy(path, to + QStringLiteral("/lang/") + translations.fileName()))
            return false;
    }
    return true;
}
} // namespace

class TestReadOnlyProgramFolder : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { QVERIFY2(!qEnvironmentVariableIsEmpty("DISPLAY"), "needs an X server"); }
    void logsToStandardOutput();
};

void TestReadOnlyProgramFolder::logsToStandardOutput()
{
    const bool root = geteuid() == 0;
    // The program folder, and a home and X authority the program's user may use.
    QTemporaryDir programFolder;
    QTemporaryDir shared;
    QVERIFY(programFolder.isValid() && shared.isValid());
    QVERIFY(copyProgramFolder(TestHome::binDir(), programFolder.path()));
    QVERIFY(QFile::setPermissions(programFolder.path() + QStringLiteral("/lang"), readOnlyFolder));
    QVERIFY(QFile::setPermissions(programFolder.path(), readOnlyFolder));
    QVERIFY(QFile::setPermissions(shared.path(), everybody));
    const QString home = shared.filePath(QStringLiteral("home"));
    QVERIFY(QDir().mkpath(home));
    QVERIFY(QFile::setPermissions(home, everybody));

    const QString program = programFolder.path() + QStringLiteral("/orvex");
    const QStringList arguments{QStringLiteral("-simulate"), QStringLiteral("-log")};
    QStringList command{program};
    OrvexProcess orvex(home);
    QProcessEnvironment &env = orvex.environment();
    if (root) {
        const QString id = QStringLiteral("65534");
        command = QStringList{QStringLiteral("setpriv"),
                              QStringLiteral("--reuid=") + id,
                              QStringLiteral("--regid=") + id,
                              QStringLiteral("--clear-groups"),
                              QStringLiteral("--"),
                              program};
        // Root's runtime folder and X authority are not the other user's.
        env.remove(QStringLiteral("XDG_RUNTIME_DIR"));
        if (env.contains(QStringLiteral("XAUTHORITY"))) {
            const QString authority = shared.filePath(QStringLiteral("Xauthority"));
            QVERIFY(QFile::copy(env.value(QStringLiteral("XAUTHORITY")), authority));
            QVERIFY(QFile::setPermissions(authority, QFile::ReadOwner | QFile::WriteOwner |
                                                         QFile::ReadGroup | QFile::ReadOther));
            env.insert(QStringLiteral("XAUTHORITY"), authority);
        }
    }
    QVERIFY(orvex.start(command + arguments));

    const QString logFile = programFolder.path() + QStringLiteral("/debug.log");
    QString output;
    auto read = [&orvex, &output] {
        output += QString::fromUtf8(orvex.process().readAllStandardOutput());
        return output;
    };
    QString why;
    const unsigned long window = orvex.waitForMainWindow(&why);
    QVERIFY2(window, qPrintable(why + QLatin1Char('\n') + read()));
    // The start goes on to the live picture, and its lines reach standard output.
    QTRY_VERIFY2_WITH_TIMEOUT(read().contains(QLatin1String("set video dev:")), qPrintable(output),
                              timeout);

    const QString notice =
        QStringLiteral("log file cannot be opened: ") + logFile + QStringLiteral(" (");
    QCOMPARE(output.count(QLatin1String("log file cannot be opened:")), 1);
    const QRegularExpression reason(QRegularExpression::escape(notice) +
                                    QStringLiteral("[^)\\n]+\\)"));
    QVERIFY2(reason.match(output).hasMatch(), qPrintable(output));
    QVERIFY(!QFile::exists(logFile));

    QCOMPARE(orvex.quitThroughQuestion(window), QString());
    read();
    QCOMPARE(output.count(QLatin1String("log file cannot be opened:")), 1);
    QVERIFY(!QFile::exists(logFile));
    // The folder may be removed again.
    QVERIFY(QFile::setPermissions(programFolder.path(), readOnlyFolder | QFileDevice::WriteOwner));
    QVERIFY(QFile::setPermissions(programFolder.path() + QStringLiteral("/lang"),
                                  readOnlyFolder | QFileDevice::WriteOwner));
}

ORVEX_TEST_GUILESS_MAIN(TestReadOnlyProgramFolder)
#include "tst_readonlyprogramfolder.moc"
