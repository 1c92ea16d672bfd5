/*
 * Runs the program as a child process and drives it from outside, through its X11 windows, its log
 * file and its exit code. The constructor only prepares the environment and the log path, so
 * changes to either belong before start(). The window id from waitForMainWindow() is what
 * quitThroughQuestion() takes to end the run. Each wait has the whole timeout to itself, so a
 * sequence of them can take several times as long.
 */
#include "tests/support/orvexprocess.h"

#include "tests/support/testhome.h"
#include "tests/support/x11windows.h"

#include <QDir>

#include <X11/keysym.h>

OrvexProcess::OrvexProcess(const QString &home)
    : log_(QDir(home).filePath(QStringLiteral("orvex.log"))),
      env_(QProcessEnvironment::systemEnvironment())
{
    env_.insert(QStringLiteral("HOME"), home);
    env_.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env_.insert(QStringLiteral("ORVEX_SIMULATE_SIZE"), QStringLiteral("640x360"));
    process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
}

OrvexProcess::~OrvexProcess()
{
    if (process_.state() != QProcess::NotRunning) {
        process_.kill();
        // Waiting after the kill lets the child be reaped before process_ is destroyed.
        process_.waitForFinished(timeout);
    }
}

QString OrvexProcess::program() const
{
    return TestHome::binDir() + QStringLiteral("/orvex");
}

QStringList OrvexProcess::arguments() const
{
    return {QStringLiteral("-simulate"), QStringLiteral("-log=") + log_};
}

bool OrvexProcess::start(const QStringList &command)
{
    process_.setProcessEnvironment(env_);
    // A given command replaces program() and arguments() entirely, so it must itself carry "-log="
    // with the path that log() reads.
    if (command.isEmpty())
        process_.start(program(), arguments());
    else
        process_.start(command.first(), command.mid(1));
    return process_.waitForStarted(timeout);
}

unsigned long OrvexProcess::waitForMainWindow(QString *why)
{
    const unsigned long window = X11Windows::waitFor(QStringLiteral("Orvex"), timeout);
    if (!window) {
        // A refusal notice means another Orvex on this machine holds the
        // single-instance port (a test of another build running meanwhile).
        *why = X11Windows::find(QStringLiteral("Remind")).isEmpty()
                   ? QStringLiteral("no main window")
                   : QStringLiteral("no main window: it says \"Start failed, check if it is "
                                    "running\", another Orvex holds port 10382");
    }
    return window;
}

QString OrvexProcess::log() const
{
    return TestHome::readTextFile(log_);
}

QStringList OrvexProcess::logLines() const
{
    return log().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

QString OrvexProcess::quitThroughQuestion(unsigned long window)
{
    if (!X11Windows::requestClose(window))
        return QStringLiteral("the window cannot be closed");
    const unsigned long question = X11Windows::waitFor(QStringLiteral("Confirm"), timeout);
    if (!question)
        return QStringLiteral("no exit question");
    if (!X11Windows::pressKey(question, XK_Return))
        return QStringLiteral("the exit question takes no key");
    if (!process_.waitForFinished(timeout))
        return QStringLiteral("the program did not end");
    // The status is checked as well because a crash has no meaningful exit code: a crash reads as
    // status 1, while a normal exit(3) reads as status 0, code 3.
    if (process_.exitStatus() != QProcess::NormalExit || process_.exitCode() != 0)
        return QStringLiteral("the program ended with status %1, code %2")
            .arg(int(process_.exitStatus()))
            .arg(process_.exitCode());
    return QString();
}
