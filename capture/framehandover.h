#pragma once

// The frame hand-over of the captures: newFrame(AVFrame **frame) carries the
// address of the emitting thread's own frame pointer. The emitter owns the
// frame; a receiver takes it over by keeping the pointer and setting *frame
// to null during the emission; otherwise the emitter frees the frame when the
// emission returns. Connect it directly only: a queued connection would hand
// out the address of a variable that no longer exists.

extern "C" {
#include <libavutil/frame.h>
}

#include <QMetaType>

Q_DECLARE_METATYPE(AVFrame **)

namespace FrameHandOver {
// Registers the meta-type under the name "AVFrame**" (idempotent).
void registerType();
} // namespace FrameHandOver
