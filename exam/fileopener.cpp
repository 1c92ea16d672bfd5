/*
 * Opens a file through a replacement function if one is set, otherwise through the desktop, and
 * shows a message when that fails. On the desktop path xdg-mime runs as a separate process, and
 * one of its signal handlers finishes the work after openOrTell has returned. A caller therefore
 * gets no result back and learns nothing from the return itself.
 */
#include "exam/fileopener.h"

#include "shell/zmessagebox.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDesktopServices>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QPointer>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>
#include <QWidget>

namespace FileOpener {

namespace {

// The static is built at the first call, so setOpener works at any point of start-up; an empty
// function means that no replacement is set.
Opener &replacement()
{
    static Opener opener;
    return opener;
}

void tell(const QString &path, const QPointer<QWidget> &parent)
{
    qDebug().noquote() << "no program opens" << path;
    ZMessageBox::information(parent, QCoreApplication::translate("FileOpener", "Remind"),
                             noProgramText(path));
}

bool openWithDesktop(const QString &path)
{
    return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

} // namespace

QString noProgramText(const QString &path)
{
    return QCoreApplication::translate(
               "FileOpener", "No program on this computer is set up to open this file:\n%1")
        .arg(QFileInfo(path).fileName());
}

void openOrTell(const QString &path, QWidget *parent)
{
    // The handlers below run later from the event loop, when the window may be deleted; the
    // QPointer is null by then instead of dangling.
    const QPointer<QWidget> guard(parent);
    if (replacement()) {
        if (!replacement()(path))
            tell(path, guard);
        return;
    }
    // Without xdg-mime nothing can be asked: the desktop's own opener says
    // whether it found a way.
    const QString xdgMime = QStandardPaths::findExecutable(QStringLiteral("xdg-mime"));
    if (xdgMime.isEmpty()) {
        if (!openWithDesktop(path))
            tell(path, guard);
        return;
    }
    // xdg-open starts nothing and says nothing to us when no program is set
    // up for the type, so that is asked first; the answer comes while the
    // window goes on.
    const QString type = QMimeDatabase().mimeTypeForFile(path).name();
    // Owned by the application rather than by parent, so closing the window does not end the
    // query; the handlers delete it.
    auto *query = new QProcess(QCoreApplication::instance());
    QObject::connect(query, QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished), query,
                     [query, path, guard](int code, QProcess::ExitStatus status) {
                         // xdg-mime prints a name such as "viewer.desktop" and a line end, or
                         // nothing without a default. Only whether the trimmed text is empty
                         // counts; the name itself is not used to open the file.
                         const QString program =
                             QString::fromLocal8Bit(query->readAllStandardOutput()).trimmed();
                         query->deleteLater();
                         if (status != QProcess::NormalExit || code != 0 || program.isEmpty() ||
                             !openWithDesktop(path))
                             tell(path, guard);
                     });
    QObject::connect(query, &QProcess::errorOccurred, query,
                     [query, path, guard](QProcess::ProcessError error) {
                         // After a crash finished still arrives and deals with the file, so acting
                         // here too would handle it twice. Without a start finished never comes,
                         // and this handler has to do the work.
                         if (error != QProcess::FailedToStart)
                             return;
                         query->deleteLater();
                         if (!openWithDesktop(path))
                             tell(path, guard);
                     });
    // Started only after both handlers are connected, so that neither signal can be missed.
    query->start(xdgMime, {QStringLiteral("query"), QStringLiteral("default"), type});
}

void setOpener(Opener opener)
{
    replacement() = std::move(opener);
}

} // namespace FileOpener
