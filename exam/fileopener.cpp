#include "exam/fileopener.h"

#include <QDesktopServices>
#include <QUrl>

namespace FileOpener {

namespace {

Opener &replacement()
{
    static Opener opener;
    return opener;
}

} // namespace

bool open(const QString &path)
{
    if (replacement())
        return replacement()(path);
    return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

void setOpener(Opener opener)
{
    replacement() = std::move(opener);
}

} // namespace FileOpener
