#include "viewer/nosoundmark.h"

#include "app/utilhelper.h"
#include "viewer/cameraviewerwidget.h"

bool NoSoundMark::microphoneListed_ = false;

namespace {
constexpr int FollowPeriodMs = 250;
constexpr int Margin = 12;
// Below the recording mark the viewer draws at the top left.
constexpr int Top = 84;
} // namespace

NoSoundMark::NoSoundMark(AVRecorder *recorder, CameraViewerWidget *viewer, QWidget *parent)
    : QLabel(parent), recorder_(recorder), viewer_(viewer)
{
    setObjectName(QStringLiteral("labelNoSound"));
    // Its own X window, stacked above the viewer's, which SDL draws into.
    setAttribute(Qt::WA_NativeWindow);
    setAttribute(Qt::WA_StyledBackground, true);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    move(Margin, Top);
    hide();
    // The state comes from the recorder's threads; the viewer's recording
    // mark is followed as well, so the mark never outlives the recording.
    connect(recorder_, &AVRecorder::soundStateChanged, this, &NoSoundMark::refresh,
            Qt::QueuedConnection);
    connect(UtilHelper::instance(), &UtilHelper::retranslate, this, &NoSoundMark::refresh);
    followTimer_.setInterval(FollowPeriodMs);
    connect(&followTimer_, &QTimer::timeout, this, &NoSoundMark::refresh);
    followTimer_.start();
}

QString NoSoundMark::textFor(AVRecorder::SoundState state, bool microphoneListed)
{
    switch (state) {
    case AVRecorder::NoMicrophoneChosen:
        if (!microphoneListed)
            return QString(); // there is nothing to record sound with
        return tr("No sound") + QLatin1Char('\n') + tr("No microphone chosen");
    case AVRecorder::MicrophoneNotOpened:
        return tr("No sound") + QLatin1Char('\n') + tr("The microphone did not open");
    case AVRecorder::MicrophoneLost:
        return tr("No sound") + QLatin1Char('\n') + tr("Microphone lost");
    case AVRecorder::NotRecording:
    case AVRecorder::WithSound:
        break;
    }
    return QString();
}

void NoSoundMark::setMicrophoneListed(bool listed)
{
    microphoneListed_ = listed;
}

bool NoSoundMark::isMicrophoneListed()
{
    return microphoneListed_;
}

void NoSoundMark::refresh()
{
    const QString text = viewer_->isRecordingShown()
                             ? textFor(recorder_->soundState(), microphoneListed_)
                             : QString();
    if (text != this->text()) {
        setText(text);
        adjustSize();
    }
    const bool shown = !text.isEmpty();
    if (shown && !isVisible())
        raise();
    setVisible(shown);
}
