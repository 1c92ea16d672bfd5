#pragma once

#include "recording/avrecorder.h"

#include <QLabel>
#include <QTimer>

class CameraViewerWidget;

// The lasting "no sound" mark of a live view: shown while the view marks a
// running recording that takes no sound although it could (no microphone
// chosen while one is listed, the chosen one did not open, or it was lost),
// and gone when the microphone is back. A native window, so on X11 it lies
// above the viewer's SDL window. User-interface thread only.
class NoSoundMark : public QLabel
{
    Q_OBJECT
public:
    // recorder and viewer must outlive the mark.
    NoSoundMark(AVRecorder *recorder, CameraViewerWidget *viewer, QWidget *parent);

    // The mark's text for a recording's sound state, empty when no mark is
    // due; microphoneListed: the device list offers a microphone.
    static QString textFor(AVRecorder::SoundState state, bool microphoneListed);

    // Whether the device list offers a microphone; for every view of the process.
    static void setMicrophoneListed(bool listed);
    static bool isMicrophoneListed();

private:
    void refresh();

    AVRecorder *recorder_;
    CameraViewerWidget *viewer_;
    QTimer followTimer_;

    static bool microphoneListed_;
};
