#pragma once

#include <QString>
#include <QtGlobal>

// The process-wide message handler. Every qDebug()/qWarning() line of every
// thread becomes one time-stamped line on standard output and, when a log file
// is set, one line appended to that file. When the file cannot be opened, the
// lines still reach standard output, and one line there says why.
class Logger
{
public:
    // Sets the log file; call during start-up before any other thread runs.
    // An empty path writes no file. A new path may say its own failure again.
    static void setFilePath(const QString &path);
    static QString filePath();

    // Installs messageHandler for the whole process.
    static void install();

    // "yyyy-MM-dd hh:mm:ss zzz", a tab, the text, and a line feed unless the
    // text already ends with one.
    static QString formatLine(const QString &text);

    static void messageHandler(QtMsgType type, const QMessageLogContext &context,
                               const QString &text);
};
