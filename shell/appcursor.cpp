/*
 * Replaces the current override cursor instead of stacking another, so repeated set() calls add
 * one level at most; without an override, shape() reports the arrow.
 */
#include "shell/appcursor.h"

#include <QCursor>
#include <QGuiApplication>

namespace AppCursor {

void set(Qt::CursorShape shape)
{
    if (QGuiApplication::overrideCursor())
        QGuiApplication::changeOverrideCursor(QCursor(shape));
    else
        QGuiApplication::setOverrideCursor(QCursor(shape));
}

Qt::CursorShape shape()
{
    const QCursor *cursor = QGuiApplication::overrideCursor();
    return cursor ? cursor->shape() : Qt::ArrowCursor;
}

} // namespace AppCursor
