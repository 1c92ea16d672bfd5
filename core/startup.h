#pragma once

#include <QString>
#include <QStringList>

// The steps of Orvex's start-up that main() runs in order, each testable on
// its own.
class Startup
{
public:
    // The log file named by the command line, or "" when no option names one.
    // "-log" means "debug.log"; "-log=<path>" (quotes removed) names a path.
    // Letter case is ignored and later options win over earlier ones. The path
    // is returned as given (relative paths stay relative).
    static QString logPathFromArguments(const QStringList &arguments);

    // True when the command line asks for the version ("--version", any letter
    // case, after the program name): the program prints it and ends before it
    // needs a display.
    static bool versionRequested(const QStringList &arguments);

    // A relative path is taken relative to the program folder.
    static QString absoluteLogPath(const QString &path, const QString &programDir);

    // The style sheet for the product type: the file next to the program
    // ("/style.qss", or "/style-industry.qss" for the industrial product) or,
    // when that file is missing, unreadable or empty, the built-in copy.
    static QString styleSheet(const QString &programDir, int productType);

    // Loads the saved language once per process (the refusal notice speaks it).
    static void loadLanguage();
};
