/*
 * Turns the command line into a log path and a version request, picks the style sheet text and
 * installs the translator for the saved language. The argument and path helpers depend only on
 * what they are passed. loadLanguage needs the application object to exist at its first call,
 * because later calls return at once.
 */
#include "core/startup.h"

#include "core/settings.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QTranslator>

QString Startup::logPathFromArguments(const QStringList &arguments)
{
    QString path;
    for (const QString &argument : arguments) {
        if (argument.compare(QLatin1String("-log"), Qt::CaseInsensitive) == 0) {
            path = QStringLiteral("debug.log");
            continue;
        }
        QString unquoted = argument;
        unquoted.remove(QLatin1Char('"'));
        // The prefix is five characters long, so "-log=logs/a.log" gives "logs/a.log"; a bare
        // "-log=" gives an empty path and so cancels an earlier option.
        if (unquoted.startsWith(QLatin1String("-log="), Qt::CaseInsensitive))
            path = unquoted.mid(5);
    }
    return path;
}

bool Startup::versionRequested(const QStringList &arguments)
{
    for (int i = 1; i < arguments.size(); ++i) {
        if (arguments.at(i).compare(QLatin1String("--version"), Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

QString Startup::absoluteLogPath(const QString &path, const QString &programDir)
{
    if (path.isEmpty() || QDir::isAbsolutePath(path))
        return path;
    return QDir::toNativeSeparators(programDir) + QDir::separator() + path;
}

QString Startup::styleSheet(const QString &programDir, int productType)
{
    const QString name =
        productType == 2 ? QStringLiteral("/style-industry.qss") : QStringLiteral("/style.qss");
    QString text;
    QFile file(programDir + name);
    if (file.exists() && file.open(QIODevice::ReadOnly))
        text = QString::fromUtf8(file.readAll());
    else
        qDebug() << "style file not exist or empty, will use built in style!";
    // Still empty after a missing, unopenable or zero-length file alike; the colon makes the name
    // a Qt resource path, such as ":/style.qss".
    if (text.isEmpty()) {
        QFile builtIn(QLatin1Char(':') + name);
        if (builtIn.open(QIODevice::ReadOnly))
            text = QString::fromUtf8(builtIn.readAll());
    }
    return text;
}

void Startup::loadLanguage()
{
    static bool loaded = false;
    if (loaded)
        return;
    const QString language = Settings::read(QStringLiteral("language"), QStringLiteral("en"));
    if (!language.isEmpty() && QCoreApplication::instance()) {
        // The application owns the translator as its parent, since installing it does not transfer
        // ownership; one that fails to load is deleted at once.
        auto *translator = new QTranslator(QCoreApplication::instance());
        if (translator->load(QCoreApplication::applicationDirPath() + QStringLiteral("/lang/") +
                             language))
            QCoreApplication::installTranslator(translator);
        else
            delete translator;
    }
    // Set even when nothing was loaded, so a failed load is not tried again.
    loaded = true;
}
