// The Debian packages "orvex" and "padwright", made by cpack from this build
// tree: their files, desktop entries, AppStream metadata and lintian's verdict;
// then both are installed on this machine with apt-get, the installed Orvex
// starts on the simulated camera, and purging them leaves none of their files.
// Installing needs root: the test is skipped for other users, and also when a
// package of that name is already installed (it is not this test's to remove).

#include "tests/support/orvexprocess.h"
#include "tests/support/testhome.h"
#include "tests/support/x11windows.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <unistd.h>

namespace {
// Packaging, lintian and apt are slow on a busy machine; these are limits, not waits.
const int toolTimeout = 900000;
// Also bounds how long run waits for a command to start, and for a killed one to disappear.
const int windowTimeout = OrvexProcess::timeout;
const QStringList packageNames{QStringLiteral("orvex"), QStringLiteral("padwright")};
// Fixed when the test is compiled. The package file names, the Version field, the AppStream
// release and the output of "--version" are all compared with it.
const char version[] = ORVEX_EXPECTED_VERSION;

// What run hands back. Callers compare the code with 0 and put the output into their failure
// messages.
struct Result
{
    // A crash leaves -1 as well, since run fills in the code after a normal exit and in no other
    // case.
    int code = -1; // -1: did not start or did not end in time
    QString output;
};

// Runs a command to its end; standard output and errors together.
Result run(const QString &program, const QStringList &arguments, const QString &folder = {},
           const QProcessEnvironment &env = QProcessEnvironment::systemEnvironment())
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.setProcessEnvironment(env);
    // Without a folder the command inherits the working directory of the test.
    if (!folder.isEmpty())
        process.setWorkingDirectory(folder);
    process.start(program, arguments);
    Result result;
    // A command that cannot start has printed nothing, so its name and the error text of QProcess
    // take the place of the output.
    if (!process.waitForStarted(windowTimeout)) {
        result.output = program + QStringLiteral(": ") + process.errorString();
        return result;
    }
    if (!process.waitForFinished(toolTimeout)) {
        // A killed process does not count as a normal exit, so the code stays -1, while the output
        // gathered up to then is still returned.
        process.kill();
        process.waitForFinished(windowTimeout);
    }
    result.output = QString::fromUtf8(process.readAll());
    if (process.exitStatus() == QProcess::NormalExit)
        result.code = process.exitCode();
    return result;
}

QString describe(const QStringList &command, const Result &result)
{
    // For the command "lintian a.deb" with code 2 this gives "lintian a.deb -> 2", followed by the
    // output on the next lines.
    return command.join(QLatin1Char(' ')) + QStringLiteral(" -> ") + QString::number(result.code) +
           QLatin1Char('\n') + result.output;
}

// dpkg's state of a package: "installed", or empty when it is not on the machine.
QString packageStatus(const QString &name)
{
    const Result result =
        run(QStringLiteral("dpkg-query"),
            {QStringLiteral("-W"), QStringLiteral("-f=${db:Status-Status}"), name});
    // dpkg-query fails for a name it does not know, and that counts as not on the machine. A
    // package that was removed but not purged has the state "config-files", which is returned as
    // it is: initTestCase then skips, and the check after the purge would fail.
    const QString status = result.code == 0 ? result.output.trimmed() : QString();
    return status == QLatin1String("not-installed") ? QString() : status;
}

QProcessEnvironment aptEnvironment()
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Keeps debconf from asking questions. Nobody could answer them here, and apt-get would hang
    // until toolTimeout.
    env.insert(QStringLiteral("DEBIAN_FRONTEND"), QStringLiteral("noninteractive"));
    return env;
}

// The section of the README that explains the packages.
QString readmeSection(const QString &heading)
{
    const QString text =
        TestHome::readTextFile(TestHome::sourceDir() + QStringLiteral("/README.md"));
    // The line breaks on both sides make the heading match as a whole line: "### Packages" or "##
    // Packages for Debian" is not taken for "## Packages".
    const int start = text.indexOf(QStringLiteral("\n## ") + heading + QLatin1Char('\n'));
    if (start < 0)
        return QString();
    // Searching from start + 1 steps over this section's own heading. With start at 100 and the
    // next heading at 400, mid takes 300 characters; for the last section, -1 takes the rest of
    // the text.
    const int end = text.indexOf(QStringLiteral("\n## "), start + 1);
    return text.mid(start, end < 0 ? -1 : end - start);
}
} // namespace

// Qt Test runs the slots in the order of their declaration, and that order matters. buildPackages
// fills the work folder, the slots after it read the packages and unpacked trees from there and
// skip when deb finds nothing, and installRunAndPurge comes last because it changes the machine.
class TestDebianPackage : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void buildPackages();
    void packageContents();
    void desktopFilesAndMetadata();
    void lintian();
    void installRunAndPurge();

private:
    QString deb(const QString &name) const;
    // buildPackages extracts a package into this folder; packageContents and
    // desktopFilesAndMetadata read it without installing anything.
    QString unpacked(const QString &name) const
    {
        return work.filePath(QStringLiteral("root-") + name);
    }
    void purge();

    // Holds the .deb files and the unpacked trees, and is deleted together with the test object.
    QTemporaryDir work;
    // True from just before the installation until a purge has succeeded; tells cleanupTestCase
    // whether there is something to remove.
    bool installedByUs = false;
};

void TestDebianPackage::initTestCase()
{
    // A skip in initTestCase skips the test functions too. The conditions that skip are checked
    // before those that fail, so an ordinary user gets a skip and not a complaint about missing
    // tools.
    if (geteuid() != 0)
        QSKIP("installs the packages on this machine with apt-get: run as root (as the CI does)");
    // purge goes by package name alone and could not tell an earlier installation from the test's
    // own, so the test must not begin when one exists.
    for (const QString &name : packageNames) {
        if (!packageStatus(name).isEmpty())
            QSKIP(qPrintable(QStringLiteral("the package %1 is already on this machine; the test "
                                            "leaves it alone")
                                 .arg(name)));
    }
    QVERIFY2(!qEnvironmentVariableIsEmpty("DISPLAY"), "needs an X server");
    // Checked up front, so that a missing tool is named here and does not surface later as a
    // command that failed to start. This file does not call dpkg-shlibdeps itself; cpack can use
    // it to work out the dependencies.
    for (const char *tool : {"cpack", "dpkg-deb", "dpkg-shlibdeps", "lintian", "apt-get",
                             "desktop-file-validate", "appstreamcli", "setpriv"}) {
        QVERIFY2(!QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty(),
                 qPrintable(
                     QStringLiteral("%1 is missing (scripts/install-deps installs it)").arg(tool)));
    }
    QVERIFY(work.isValid());
    // apt's download user reads the packages from here.
    QVERIFY(QFile::setPermissions(work.path(), QFileDevice::Permissions(0x7755)));
}

void TestDebianPackage::cleanupTestCase()
{
    // Reached with the flag set when a check in installRunAndPurge failed: QVERIFY and QCOMPARE
    // return at once, before the purge at its end.
    if (installedByUs)
        purge();
}

QString TestDebianPackage::deb(const QString &name) const
{
    // For version 1.2.0 the pattern is "orvex_1.2.0_*.deb", with the architecture left open. The
    // name is followed directly by an underscore, so a package whose name merely begins the same
    // does not match.
    const QStringList found = QDir(work.path())
                                  .entryList({name + QLatin1Char('_') + QLatin1String(version) +
                                              QStringLiteral("_*.deb")},
                                             QDir::Files);
    // Two matches give an empty path just as none does, because it would be unclear which one to
    // test.
    return found.size() == 1 ? work.filePath(found.first()) : QString();
}

void TestDebianPackage::buildPackages()
{
    // From the build tree the suite runs in, without building it again.
    const QStringList arguments{
        QStringLiteral("-G"),       QStringLiteral("DEB"),
        QStringLiteral("--config"), QStringLiteral(ORVEX_BUILD_DIR "/CPackConfig.cmake"),
        QStringLiteral("-B"),       work.path()};
    const Result result = run(QStringLiteral("cpack"), arguments);
    QVERIFY2(result.code == 0, qPrintable(describe(QStringList{"cpack"} + arguments, result)));
    for (const QString &name : packageNames) {
        QVERIFY2(!deb(name).isEmpty(),
                 qPrintable(QStringLiteral("no %1_%2_*.deb\n").arg(name, version) + result.output));
        // "-x" extracts the files without registering the package or running its maintainer
        // scripts, so the contents can be examined before anything is installed.
        const Result unpack =
            run(QStringLiteral("dpkg-deb"), {QStringLiteral("-x"), deb(name), unpacked(name)});
        QVERIFY2(unpack.code == 0, qPrintable(unpack.output));
    }
}

void TestDebianPackage::packageContents()
{
    // When packaging failed, buildPackages has already reported it; skipping here avoids a second
    // failure with the same cause.
    if (deb(QStringLiteral("orvex")).isEmpty())
        QSKIP("no packages (see buildPackages)");
    // Each package's files, by package.
    const QList<QPair<QString, QStringList>> expected{
        {"orvex",
         {"usr/lib/orvex/orvex", "usr/lib/orvex/style.qss", "usr/lib/orvex/style-industry.qss",
          "usr/lib/orvex/lang/orvex_de.qm", "usr/lib/orvex/lang/orvex_zh_CN.qm",
          "usr/lib/udev/rules.d/70-orvex-camera.rules",
          "usr/share/applications/org.orvex.Orvex.desktop",
          "usr/share/metainfo/org.orvex.Orvex.metainfo.xml",
          "usr/share/icons/hicolor/scalable/apps/orvex.svg", "usr/share/man/man1/orvex.1.gz",
          "usr/share/doc/orvex/copyright", "usr/share/doc/orvex/changelog.gz"}},
        {"padwright",
         {"usr/lib/orvex/padwright", "usr/lib/orvex/padwright-switch-probe",
          "usr/lib/udev/rules.d/70-padwright-switch.rules",
          "usr/share/applications/org.orvex.Padwright.desktop",
          "usr/share/icons/hicolor/scalable/apps/padwright.svg",
          "usr/share/man/man1/padwright.1.gz", "usr/share/doc/padwright/copyright",
          "usr/share/doc/padwright/changelog.gz"}}};
    for (const auto &package : expected) {
        const QString root = unpacked(package.first);
        for (const QString &file : package.second)
            QVERIFY2(QFileInfo(root + QLatin1Char('/') + file).isFile(),
                     qPrintable(package.first + ": " + file));
        // bin/ holds relative links to the program folder.
        const QFileInfo link(root + QStringLiteral("/usr/bin/") + package.first);
        QVERIFY2(link.isSymLink(), qPrintable(link.filePath()));
        // readlink does not terminate the text it writes. The array starts zeroed and its last
        // byte is held back, so up to 255 bytes can be read and the result still ends in a null.
        char target[256] = {};
        QVERIFY(readlink(QFile::encodeName(link.filePath()).constData(), target,
                         sizeof target - 1) > 0);
        // Compares the text stored in the link, not the file it resolves to. Seen from /usr/bin,
        // "../lib/orvex/orvex" leads to /usr/lib/orvex/orvex, and it works in the unpacked tree as
        // well.
        QCOMPARE(QString::fromLocal8Bit(target), QStringLiteral("../lib/orvex/") + package.first);
        // Icons at every size, of that size.
        for (int size : {16, 24, 32, 48, 64, 128, 256}) {
            // "%1" stands twice and the first arg replaces both: size 48 gives
            // "48x48/apps/orvex.png".
            const QString icon = root + QStringLiteral("/usr/share/icons/hicolor/%1x%1/apps/%2.png")
                                            .arg(size)
                                            .arg(package.first);
            // The size comes from the image itself, not from the folder name. A missing or
            // unreadable icon has an invalid size and fails here too.
            QCOMPARE(QImageReader(icon).size(), QSize(size, size));
        }
        // Nothing outside /usr (no /etc, no /opt).
        const QStringList top = QDir(root).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        QCOMPARE(top, QStringList{QStringLiteral("usr")});
    }
    // The switch's rule calls the probe where the package puts it.
    const QString rule =
        TestHome::readTextFile(unpacked(QStringLiteral("padwright")) +
                               QStringLiteral("/usr/lib/udev/rules.d/70-padwright-switch.rules"));
    // udev replaces "%p" with the device path, so "/sys%p" hands the probe the device's folder in
    // sysfs. The path before it has to agree with the place packageContents expects for the probe.
    QVERIFY2(
        rule.contains(QStringLiteral("PROGRAM=\"/usr/lib/orvex/padwright-switch-probe /sys%p\"")),
        qPrintable(rule));
    // The tag lets systemd-logind give the user at the seat access to the device.
    QVERIFY(rule.contains(QStringLiteral("TAG+=\"uaccess\"")));

    // Dependencies: the shared libraries' packages, and what is loaded without linking.
    const QList<QPair<QString, QStringList>> depends{
        {"orvex",
         {"libqt5widgets5", "libsdl2-2.0-0", "libavdevice", "libqt5sql5-sqlite",
          "fonts-dejavu-core", "fonts-wqy-microhei", "libdcmtk"}},
        {"padwright", {"libqt5widgets5", "libhidapi-hidraw0", "libudev1"}}};
    // The names are searched for as parts of the field, so "libavdevice" also matches a package
    // name that goes on with a library version number.
    for (const auto &package : depends) {
        const Result field =
            run(QStringLiteral("dpkg-deb"),
                {QStringLiteral("-f"), deb(package.first), QStringLiteral("Depends")});
        QCOMPARE(field.code, 0);
        for (const QString &name : package.second)
            QVERIFY2(field.output.contains(name), qPrintable(package.first + ": " + field.output));
    }
    // The version of the build.
    const Result field =
        run(QStringLiteral("dpkg-deb"),
            {QStringLiteral("-f"), deb(QStringLiteral("orvex")), QStringLiteral("Version")});
    // The whole field has to be equal, so a Debian revision such as the "-1" in "1.2.0-1" would
    // fail.
    QCOMPARE(field.output.trimmed(), QString::fromLatin1(version));
}

void TestDebianPackage::desktopFilesAndMetadata()
{
    if (deb(QStringLiteral("orvex")).isEmpty())
        QSKIP("no packages (see buildPackages)");
    const QStringList desktopFiles{
        unpacked(QStringLiteral("orvex")) +
            QStringLiteral("/usr/share/applications/org.orvex.Orvex.desktop"),
        unpacked(QStringLiteral("padwright")) +
            QStringLiteral("/usr/share/applications/org.orvex.Padwright.desktop")};
    for (const QString &file : desktopFiles) {
        const Result result = run(QStringLiteral("desktop-file-validate"), {file});
        // Both conditions are needed: a remark printed along with exit code 0 fails as well.
        QVERIFY2(result.code == 0 && result.output.trimmed().isEmpty(),
                 qPrintable(describe({file}, result)));
    }
    const QString metainfo = unpacked(QStringLiteral("orvex")) +
                             QStringLiteral("/usr/share/metainfo/org.orvex.Orvex.metainfo.xml");
    // "--no-net" keeps appstreamcli from checking web addresses, so the result does not depend on
    // the network.
    const QStringList arguments{QStringLiteral("validate"), QStringLiteral("--no-net"), metainfo};
    const Result result = run(QStringLiteral("appstreamcli"), arguments);
    QVERIFY2(result.code == 0,
             qPrintable(describe(QStringList{"appstreamcli"} + arguments, result)));
    const QString text = TestHome::readTextFile(metainfo);
    QVERIFY(text.contains(QStringLiteral("<release version=\"%1\"").arg(version)));
}

void TestDebianPackage::lintian()
{
    if (deb(QStringLiteral("orvex")).isEmpty())
        QSKIP("no packages (see buildPackages)");
    // "--allow-root" is there because the test runs as root. A display limit of 0 means no limit,
    // so lintian does not cut off repeated tags.
    const QStringList arguments{QStringLiteral("--allow-root"),
                                QStringLiteral("--tag-display-limit"), QStringLiteral("0"),
                                deb(QStringLiteral("orvex")), deb(QStringLiteral("padwright"))};
    const Result result = run(QStringLiteral("lintian"), arguments);
    // Code 2 is let through here, because the tag lines read below decide about the findings.
    QVERIFY2(result.code == 0 || result.code == 2,
             qPrintable(describe(QStringList{"lintian"} + arguments, result)));
    // "E: orvex: tag details" and "W: ..." lines.
    const QRegularExpression tagLine(QStringLiteral("^([EW]): [^:]+: ([a-z0-9][a-z0-9+.-]*)"),
                                     QRegularExpression::MultilineOption);
    const QString explained = readmeSection(QStringLiteral("Packages"));
    QVERIFY2(!explained.isEmpty(), "README.md has no section \"## Packages\"");
    QStringList errors;
    QSet<QString> unexplained;
    // A line "W: orvex: some-tag details" gives "W" and "some-tag". Lines that begin with another
    // letter, such as "I:", are passed over.
    auto lines = tagLine.globalMatch(result.output);
    while (lines.hasNext()) {
        const QRegularExpressionMatch line = lines.next();
        // An error fails whatever the README says. A warning is accepted if the section names its
        // tag between backquotes, which keep a short tag from being found inside a longer one.
        if (line.captured(1) == QLatin1String("E"))
            errors.append(line.captured(0));
        else if (!explained.contains(QLatin1Char('`') + line.captured(2) + QLatin1Char('`')))
            unexplained.insert(line.captured(2));
    }
    QVERIFY2(errors.isEmpty(), qPrintable(result.output));
    QVERIFY2(
        unexplained.isEmpty(),
        qPrintable(QStringLiteral("warnings the README's section \"Packages\" does not name: ") +
                   QStringList(unexplained.values()).join(QStringLiteral(", ")) +
                   QLatin1Char('\n') + result.output));
}

void TestDebianPackage::installRunAndPurge()
{
    if (deb(QStringLiteral("orvex")).isEmpty())
        QSKIP("no packages (see buildPackages)");
    // The "./" makes apt-get take the arguments as files and not as names to look up in its
    // repositories; they are relative to the work folder, where the command runs. The lock option
    // waits up to 300 seconds for another dpkg or apt to finish.
    const QStringList install{
        QStringLiteral("install"),
        QStringLiteral("-y"),
        QStringLiteral("-q"),
        QStringLiteral("-o"),
        QStringLiteral("DPkg::Lock::Timeout=300"),
        QStringLiteral("./") + QFileInfo(deb(QStringLiteral("orvex"))).fileName(),
        QStringLiteral("./") + QFileInfo(deb(QStringLiteral("padwright"))).fileName()};
    // Set before the command runs, so that an installation that breaks off halfway is purged too.
    installedByUs = true;
    const Result installed = run(QStringLiteral("apt-get"), install, work.path(), aptEnvironment());
    QVERIFY2(installed.code == 0,
             qPrintable(describe(QStringList{"apt-get"} + install, installed)));
    QStringList files;
    for (const QString &name : packageNames) {
        QCOMPARE(packageStatus(name), QStringLiteral("installed"));
        // The list has to be taken now, since dpkg no longer knows it after the purge. It contains
        // folders such as "/usr" as well as files.
        const Result list = run(QStringLiteral("dpkg-query"), {QStringLiteral("-L"), name});
        QCOMPARE(list.code, 0);
        files += list.output.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }
    // Shows that the list is filled; the check for leftover files would pass on an empty one.
    QVERIFY(files.contains(QStringLiteral("/usr/lib/orvex/orvex")));

    // "--version" of the installed programs, found through PATH.
    for (const QString &name : packageNames) {
        // The full path goes through the link in /usr/bin to the program folder.
        const Result result =
            run(QStringLiteral("/usr/bin/") + name, {QStringLiteral("--version")});
        QCOMPARE(result.code, 0);
        // Standard error is merged into the output, so one extra warning line would fail this
        // comparison.
        QCOMPARE(result.output,
                 name + QLatin1Char(' ') + QLatin1String(version) + QLatin1Char('\n'));
    }

    // The installed Orvex on the simulated camera, run by an ordinary user
    // with "-log": the program folder is not that user's to write, so the log
    // goes to standard output with one line that says why.
    {
        // Declared before the process object, so the folder outlives it. The block ends both
        // before the purge.
        QTemporaryDir shared;
        QVERIFY(shared.isValid());
        // Qt's permission digits are hexadecimal, for owner, current user, group and others:
        // 0x7777 corresponds to mode 777. A temporary folder is otherwise open to its owner alone,
        // here root, and the program runs as user 65534.
        QVERIFY(QFile::setPermissions(shared.path(), QFileDevice::Permissions(0x7777)));
        const QString home = shared.filePath(QStringLiteral("home"));
        QVERIFY(QDir().mkpath(home));
        QVERIFY(QFile::setPermissions(home, QFileDevice::Permissions(0x7777)));
        OrvexProcess orvex(home);
        // A reference, so the changes below reach the program, provided they are made before
        // start.
        QProcessEnvironment &env = orvex.environment();
        // The program runs under another user id than this test, so the runtime folder is not
        // passed on.
        env.remove(QStringLiteral("XDG_RUNTIME_DIR"));
        if (env.contains(QStringLiteral("XAUTHORITY"))) {
            const QString authority = shared.filePath(QStringLiteral("Xauthority"));
            // An X authority file is usually readable by its owner alone, and a copy keeps those
            // permissions. They are widened afterwards so that user 65534 can connect to the
            // display.
            QVERIFY(QFile::copy(env.value(QStringLiteral("XAUTHORITY")), authority));
            QVERIFY(QFile::setPermissions(authority, QFile::ReadOwner | QFile::WriteOwner |
                                                         QFile::ReadGroup | QFile::ReadOther));
            env.insert(QStringLiteral("XAUTHORITY"), authority);
        }
        // setpriv changes the user and group and then replaces itself with orvex, which it finds
        // through PATH. "--clear-groups" drops the supplementary groups, which would otherwise be
        // kept from root.
        QVERIFY(orvex.start({QStringLiteral("setpriv"), QStringLiteral("--reuid=65534"),
                             QStringLiteral("--regid=65534"), QStringLiteral("--clear-groups"),
                             QStringLiteral("--"), QStringLiteral("orvex"),
                             QStringLiteral("-simulate"), QStringLiteral("-log")}));
        QString output;
        // Takes what has arrived since the last call and returns everything gathered so far, so a
        // text that comes in pieces is still found.
        auto read = [&orvex, &output] {
            output += QString::fromUtf8(orvex.process().readAllStandardOutput());
            return output;
        };
        QString why;
        const unsigned long window = orvex.waitForMainWindow(&why);
        QVERIFY2(window, qPrintable(why + QLatin1Char('\n') + read()));
        // The condition is evaluated again on each attempt, and so keeps reading until the line
        // appears or the time is up.
        QTRY_VERIFY2_WITH_TIMEOUT(read().contains(QLatin1String("set video dev:")),
                                  qPrintable(output), windowTimeout);
        // Nothing more is read here: the line about the log file must have come by the time the
        // video device was reported.
        QVERIFY2(
            output.contains(QLatin1String("log file cannot be opened: /usr/lib/orvex/debug.log (")),
            qPrintable(output));
        QCOMPARE(orvex.quitThroughQuestion(window), QString());
    }
    // Checked before the purge, while the program folder is still there. A log left in it would
    // also keep dpkg from removing that folder.
    QVERIFY(!QFile::exists(QStringLiteral("/usr/lib/orvex/debug.log")));

    // Purged, none of their files is left; folders shared with other
    // packages may stay, their own folders go.
    purge();
    for (const QString &name : packageNames)
        QCOMPARE(packageStatus(name), QString());
    for (const QString &file : files) {
        const QFileInfo info(file);
        // isDir follows links, so without the second test a leftover link to a folder would pass
        // as a shared folder.
        QVERIFY2(!info.exists() || (info.isDir() && !info.isSymLink()),
                 qPrintable(file + " is left"));
    }
    // dpkg removes a folder when it is empty, so these also show whether something the packages do
    // not own was left inside.
    for (const QString &folder :
         QStringList{"/usr/lib/orvex", "/usr/share/doc/orvex", "/usr/share/doc/padwright"})
        QVERIFY2(!QFileInfo::exists(folder), qPrintable(folder + " is left"));
}

void TestDebianPackage::purge()
{
    // "purge" also removes configuration files, which "remove" would leave behind together with
    // the state "config-files".
    const QStringList arguments =
        QStringList{QStringLiteral("purge"), QStringLiteral("-y"), QStringLiteral("-q"),
                    QStringLiteral("-o"), QStringLiteral("DPkg::Lock::Timeout=300")} +
        packageNames;
    const Result result = run(QStringLiteral("apt-get"), arguments, QString(), aptEnvironment());
    // A failed purge keeps the flag set, so cleanupTestCase tries once more.
    installedByUs = result.code != 0;
    // On failure this returns from purge alone; the caller goes on to its own checks of the
    // package states.
    QVERIFY2(result.code == 0, qPrintable(describe(QStringList{"apt-get"} + arguments, result)));
}

ORVEX_TEST_GUILESS_MAIN(TestDebianPackage)
#include "tst_debianpackage.moc"
