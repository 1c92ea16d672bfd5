#pragma once

#include "capture/backend/inputformat.h"

#include <QObject>

// Runs one blocking input opening on the thread the object lives on. The
// caller moves it to a worker thread, starts the opening through start() and
// waits for finished() in a local event loop, so its own events keep being
// handled meanwhile (see openInputAsync for the whole sequence).
class AVFormatOpenInput : public QObject
{
    Q_OBJECT
public:
    explicit AVFormatOpenInput(QObject *parent = nullptr);

    // The four arguments of the opening; all belong to the caller and must
    // outlive it. Resets the result to -1.
    void setArgs(AVFormatContext **context, const char *url, const InputFormat *format,
                 AVDictionary **options);

    // The opening's result code; -1 until start() has run.
    int result() const { return result_; }

    // The calling sequence shared by the device listing and the camera
    // opening: opener and worker thread, local event loop until finished,
    // then the worker thread is ended. Returns the opener's result.
    static int openInputAsync(AVFormatContext **context, const char *url, const InputFormat *format,
                              AVDictionary **options);

public slots:
    void start();

signals:
    void finished(int result);

private:
    AVFormatContext **context_ = nullptr;
    const char *url_ = nullptr;
    const InputFormat *format_ = nullptr;
    AVDictionary **options_ = nullptr;
    int result_ = -1;
};
