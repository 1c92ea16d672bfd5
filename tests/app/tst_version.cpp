// "--version" of both programs: the version of the build, printed on standard
// output, and the program ends at once, also without a display.

#include "tests/support/testhome.h"

#include <QProcess>

class TestVersion : public QObject
{
    Q_OBJECT
private slots:
    void version_data();
    void version();
};

void TestVersion::version_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<QString>("option");
    QTest::newRow("orvex") << "orvex"
                           << "--version";
    QTest::newRow("orvex, other letter case") << "orvex"
                                              << "--Version";
    QTest::newRow("padwright") << "padwright"
                               << "--version";
}

void TestVersion::version()
{
    QFETCH(QString, program);
    QFETCH(QString, option);
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // No display: the option must not need one.
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    process.setProcessEnvironment(env);
    process.start(TestHome::binDir() + QLatin1Char('/') + program, {option});
    QVERIFY2(process.waitForFinished(60000), qPrintable(process.errorString()));
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), 0);
    QCOMPARE(QString::fromUtf8(process.readAllStandardOutput()),
             program + QLatin1Char(' ') + QStringLiteral(ORVEX_EXPECTED_VERSION) +
                 QLatin1Char('\n'));
}

ORVEX_TEST_GUILESS_MAIN(TestVersion)
#include "tst_version.moc"
