// The "Database" dialog of the Setup menu against a real PostgreSQL server:
// its "Test" button says what it found, OK stores the settings keys and keeps
// the password out of the settings file and out of the log.
#include "patients/database.h"
#include "patients/databaseconfig.h"
#include "patients/databasedialog.h"
#include "tests/support/pgserver.h"
#include "tests/support/testhome.h"

#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QtTest>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Every message of the process while the test runs, to look for the password.
QStringList messages;
QtMessageHandler previous = nullptr;

void keep(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    messages << text;
    if (previous)
        previous(type, context, text);
}

} // namespace

class TestDatabaseDialog : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void testSaysWhatItFound_data();
    void testSaysWhatItFound();
    void silentServerLeavesTheWindowAlive();
    void okKeepsThePasswordOutOfTheSettings();

private:
    void fill(DatabaseDialog &dialog, int port, const QString &password);

    PgServer server_;
};

void TestDatabaseDialog::initTestCase()
{
    QString why;
    if (PgServer::binDir(&why).isEmpty())
        QSKIP(qPrintable(why));
    QVERIFY2(server_.start(&why), qPrintable(why));
    previous = qInstallMessageHandler(keep);
}

void TestDatabaseDialog::cleanupTestCase()
{
    qInstallMessageHandler(previous);
    // Nothing the program said holds the password.
    for (const QString &text : qAsConst(messages))
        QVERIFY2(!text.contains(server_.password()), qPrintable(text));
}

void TestDatabaseDialog::fill(DatabaseDialog &dialog, int port, const QString &password)
{
    dialog.findChild<QComboBox *>(QStringLiteral("comboBoxDriver"))->setCurrentIndex(1);
    dialog.findChild<QLineEdit *>(QStringLiteral("lineEditHost"))->setText(server_.host());
    dialog.findChild<QSpinBox *>(QStringLiteral("spinBoxPort"))->setValue(port);
    dialog.findChild<QLineEdit *>(QStringLiteral("lineEditName"))->setText(server_.database());
    dialog.findChild<QLineEdit *>(QStringLiteral("lineEditUser"))->setText(server_.user());
    dialog.findChild<QLineEdit *>(QStringLiteral("lineEditPassword"))->setText(password);
}

void TestDatabaseDialog::testSaysWhatItFound_data()
{
    QTest::addColumn<bool>("rightPort");
    QTest::addColumn<bool>("rightPassword");
    QTest::addColumn<QString>("said");
    QTest::newRow("the server") << true << true << "Connected to PostgreSQL ";
    QTest::newRow("a wrong password") << true << false << "Connection failed.\n";
    QTest::newRow("nobody at the port") << false << true << "Connection failed.\n";
}

void TestDatabaseDialog::testSaysWhatItFound()
{
    QFETCH(bool, rightPort);
    QFETCH(bool, rightPassword);
    QFETCH(QString, said);
    DatabaseDialog dialog;
    // A port of the loopback that nobody serves: the server's own plus one
    // is not it (the server listens on one port only).
    fill(dialog, rightPort ? server_.port() : server_.port() + 1,
         rightPassword ? server_.password() : QStringLiteral("not-the-password"));
    QTest::mouseClick(dialog.findChild<QPushButton *>(QStringLiteral("msgButtonTest")),
                      Qt::LeftButton);
    // The test connects on a thread of its own; the window answers meanwhile.
    auto *test = dialog.findChild<QPushButton *>(QStringLiteral("msgButtonTest"));
    QTRY_VERIFY_WITH_TIMEOUT(test->isEnabled(), 60000);
    QVERIFY2(dialog.resultText().startsWith(said), qPrintable(dialog.resultText()));
    if (rightPassword && rightPort)
        QVERIFY2(dialog.resultText().contains(QLatin1String("patients")) ||
                     dialog.resultText().contains(QLatin1String("no patient tables")),
                 qPrintable(dialog.resultText()));
    if (!rightPassword)
        QVERIFY2(dialog.resultText().contains(QLatin1String("password")),
                 qPrintable(dialog.resultText()));
    if (!rightPort)
        QVERIFY2(dialog.resultText().contains(QString::number(server_.port() + 1)),
                 qPrintable(dialog.resultText()));
    // The server's words are shown whole beneath the sentence, without
    // libpq's tabs, and leave the dialog's buttons room of their own.
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    const auto *detail = dialog.findChild<QLabel *>(QStringLiteral("labelResultDetail"));
    QVERIFY(detail);
    QCOMPARE(detail->isVisible(), !(rightPort && rightPassword));
    QVERIFY2(!detail->text().contains(QLatin1Char('\t')), qPrintable(detail->text()));
    if (detail->isVisible()) {
        QVERIFY2(detail->height() >= detail->heightForWidth(detail->width()),
                 qPrintable(QStringLiteral("%1 < %2")
                                .arg(detail->height())
                                .arg(detail->heightForWidth(detail->width()))));
        const auto *ok = dialog.findChild<QPushButton *>(QStringLiteral("msgButtonOK"));
        QVERIFY(ok);
        const QRect detailArea(detail->mapTo(&dialog, QPoint()), detail->size());
        const QRect okArea(ok->mapTo(&dialog, QPoint()), ok->size());
        QVERIFY2(detailArea.bottom() < okArea.top(), "the server's text runs into the buttons");
        QVERIFY(dialog.rect().contains(okArea));
    }
}

// A host that takes the connection and never answers holds the test for the
// whole connect time-out; the dialog goes on answering meanwhile.
void TestDatabaseDialog::silentServerLeavesTheWindowAlive()
{
    // The system completes the connection into the backlog; nobody reads it.
    const int silent = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    QVERIFY(silent >= 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    QVERIFY(::bind(silent, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0);
    QVERIFY(::listen(silent, 4) == 0);
    QVERIFY(::getsockname(silent, reinterpret_cast<sockaddr *>(&address), &length) == 0);

    DatabaseDialog dialog;
    fill(dialog, ntohs(address.sin_port), server_.password());
    auto *test = dialog.findChild<QPushButton *>(QStringLiteral("msgButtonTest"));
    int turnsWhileConnecting = 0;
    QTimer turns;
    connect(&turns, &QTimer::timeout, &dialog, [&]() {
        if (!test->isEnabled())
            ++turnsWhileConnecting;
    });
    turns.start(20);
    QTest::mouseClick(test, Qt::LeftButton);
    QCOMPARE(dialog.resultText(), QStringLiteral("Connecting..."));
    QVERIFY(!test->isEnabled());
    QTRY_VERIFY_WITH_TIMEOUT(test->isEnabled(), 60000);
    ::close(silent);
    QVERIFY2(dialog.resultText().startsWith(QLatin1String("Connection failed.\n")),
             qPrintable(dialog.resultText()));
    QVERIFY2(turnsWhileConnecting > 1, qPrintable(QString::number(turnsWhileConnecting)));
}

void TestDatabaseDialog::okKeepsThePasswordOutOfTheSettings()
{
    {
        DatabaseDialog dialog;
        fill(dialog, server_.port(), server_.password());
        QTest::mouseClick(dialog.findChild<QPushButton *>(QStringLiteral("msgButtonOK")),
                          Qt::LeftButton);
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
    }
    const QString ini = TestHome::readTextFile(TestHome::path() + QStringLiteral("/Orvex.ini"));
    QVERIFY(ini.contains(QStringLiteral("db.driver=PostgreSQL")));
    QVERIFY(ini.contains(QStringLiteral("db.port=%1").arg(server_.port())));
    QVERIFY(!ini.contains(server_.password()));
    // No secret service in the test: the file only the user may read.
    QFile file(DatabasePassword::filePath());
    QVERIFY(file.exists());
    QCOMPARE(file.permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther |
                                   QFileDevice::WriteGroup | QFileDevice::WriteOther),
             QFileDevice::Permissions());
    const DatabaseConfig stored = DatabaseConfig::read();
    QVERIFY(stored.postgres);
    QCOMPARE(stored.password, server_.password());

    // The dialog shows what is stored, and the program's connection uses it.
    DatabaseDialog again;
    QCOMPARE(again.findChild<QSpinBox *>(QStringLiteral("spinBoxPort"))->value(), server_.port());
    QVERIFY(Database::instance());
    QCOMPARE(Database::dialect(), Database::Dialect::PostgreSQL);
}

int main(int argc, char *argv[])
{
    TestHome::setUp();
    // The password goes to the file here, never to a secret service of the
    // machine the test runs on.
    qunsetenv("DBUS_SESSION_BUS_ADDRESS");
    QApplication app(argc, argv);
    TestDatabaseDialog tc;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&tc, argc, argv);
}

#include "tst_databasedialog.moc"
