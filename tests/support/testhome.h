#pragma once

#include <QCoreApplication>
#ifdef QT_WIDGETS_LIB
#include <QApplication>
#endif
#include <QString>
#include <QStringList>
#include <QtTest>

class PgServer;

// Every test process runs with a fresh, empty HOME of its own, so the settings
// file, the database and the record root never touch the real home folder.
// With ORVEX_TEST_DATABASE=postgresql (the second run of the database and
// examination tests) the home's settings point at a PostgreSQL server the
// process starts for itself; without the server programs the test exits
// with SkipExitCode and says why.
namespace TestHome {

// The exit code CTest counts as "skipped" (SKIP_RETURN_CODE).
constexpr int SkipExitCode = 77;

// Creates the temporary home and points HOME at it. Call before the
// application object exists; the folder is removed when the process ends.
void setUp();

// True in the run on PostgreSQL.
bool onPostgres();
// The server of that run (null in the run on SQLite).
PgServer *postgres();

// The temporary home folder.
QString path();

// Folder of the built programs (orvex, padwright, style sheets, lang/).
QString binDir();

// The source tree and the shared fixtures folder beside it.
QString sourceDir();
QString sharedDir();

// Writes an executable shell script (a stand-in for a system tool) whose
// body follows the "#!/bin/sh" line; false when it could not be written.
bool writeScript(const QString &path, const QString &body);

// The whole text of a file; empty when it cannot be read.
QString readTextFile(const QString &path);
// The files below root (at any depth) whose names end with suffix.
QStringList filesBelow(const QString &root, const QString &suffix);

// True in the AddressSanitizer and ThreadSanitizer builds: everything runs
// several times slower there, so checks of real-time rates and durations are
// left to the normal build.
constexpr bool underSanitizer()
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    return true;
#else
    return false;
#endif
}

} // namespace TestHome

#define ORVEX_TEST_MAIN_IMPL(AppClass, TestObject)                                                 \
    int main(int argc, char *argv[])                                                               \
    {                                                                                              \
        TestHome::setUp();                                                                         \
        AppClass app(argc, argv);                                                                  \
        app.setAttribute(Qt::AA_Use96Dpi, true);                                                   \
        TestObject tc;                                                                             \
        QTEST_SET_MAIN_SOURCE_PATH                                                                 \
        return QTest::qExec(&tc, argc, argv);                                                      \
    }

// A test with widgets (needs an X server: the test script starts Xvfb).
#define ORVEX_TEST_MAIN(TestObject) ORVEX_TEST_MAIN_IMPL(QApplication, TestObject)
// A test of engine code without widgets.
#define ORVEX_TEST_GUILESS_MAIN(TestObject) ORVEX_TEST_MAIN_IMPL(QCoreApplication, TestObject)
