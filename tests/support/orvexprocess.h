#pragma once

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

// The real Orvex program as a test starts it: on the simulated camera and
// microphone at a small picture size, with the given home folder and a log
// file in it, on the test's X server. The process is killed if the test ends
// before it.
class OrvexProcess
{
public:
    // How long a test waits for a window or a log line of the program.
    static constexpr int timeout = 30000;

    explicit OrvexProcess(const QString &home);
    ~OrvexProcess();

    // Sets a variable of the program's environment (a simulation knob).
    void setEnv(const QString &name, const QString &value) { env_.insert(name, value); }
    QProcessEnvironment &environment() { return env_; }
    // Where the log goes (by default orvex.log in the home folder).
    void setLogPath(const QString &path) { log_ = path; }

    // The program and its arguments: "-simulate -log=<log>".
    QString program() const;
    QStringList arguments() const;
    // Starts the program, or the given command line that runs it (for
    // example as another user); false when it did not start.
    bool start(const QStringList &command = {});
    // The main window's id once it is shown; 0 when it did not come, with the
    // reason in *why.
    unsigned long waitForMainWindow(QString *why);

    // Closes the main window as a window manager would, answers the exit
    // question with Yes and waits for the program to end; empty when it
    // ended normally with code 0, else what went wrong.
    QString quitThroughQuestion(unsigned long window);

    QString logPath() const { return log_; }
    // The log's text so far.
    QString log() const;
    // The log's lines so far.
    QStringList logLines() const;
    QProcess &process() { return process_; }

private:
    QString log_;
    QProcessEnvironment env_;
    QProcess process_;
};
