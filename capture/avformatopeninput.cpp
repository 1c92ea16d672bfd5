#include "capture/avformatopeninput.h"

#include <QEventLoop>
#include <QThread>

AVFormatOpenInput::AVFormatOpenInput(QObject *parent) : QObject(parent) {}

void AVFormatOpenInput::setArgs(AVFormatContext **context, const char *url,
                                const InputFormat *format, AVDictionary **options)
{
    context_ = context;
    url_ = url;
    format_ = format;
    options_ = options;
    result_ = -1;
}

void AVFormatOpenInput::start()
{
    result_ = -1;
    if (format_)
        result_ = format_->openInput(context_, url_, options_);
    else
        result_ = AVERROR_DEMUXER_NOT_FOUND;
    emit finished(result_);
}

int AVFormatOpenInput::openInputAsync(AVFormatContext **context, const char *url,
                                      const InputFormat *format, AVDictionary **options)
{
    AVFormatOpenInput opener;
    opener.setArgs(context, url, format, options);
    QThread worker;
    QEventLoop loop;
    QObject::connect(&worker, &QThread::started, &opener, &AVFormatOpenInput::start);
    opener.moveToThread(&worker);
    // Queued: finished may come before the loop runs and is still seen.
    QObject::connect(&opener, &AVFormatOpenInput::finished, &loop, &QEventLoop::quit,
                     Qt::QueuedConnection);
    worker.start(QThread::InheritPriority);
    loop.exec();
    if (worker.isRunning()) {
        worker.quit();
        worker.wait();
    }
    // The opener was moved to the worker; it is destroyed here, on the
    // caller's stack, after its thread has ended.
    return opener.result();
}
