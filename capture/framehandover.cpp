/*
 * Registers the frame pointer type with Qt, once per process.
 */
#include "capture/framehandover.h"

void FrameHandOver::registerType()
{
    static const int id = qRegisterMetaType<AVFrame **>("AVFrame**");
    Q_UNUSED(id);
}
