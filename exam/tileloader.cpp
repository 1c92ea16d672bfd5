#include "exam/tileloader.h"

#include "exam/thumbnailwidget.h"

#include <QCache>
#include <QCoreApplication>
#include <QDateTime>
#include <QDebug>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QImageReader>
#include <QMutexLocker>
#include <QThread>

#include <atomic>

namespace {

// The scaled pictures of about two thousand 250-pixel tiles.
constexpr int pictureCacheKiB = 256 * 1024;
constexpr int durationCacheEntries = 10000;
// The longest the GUI thread spends handing answers to tiles in one go.
constexpr qint64 deliverySliceMs = 8;

std::atomic<bool> synchronousLoads{false};

struct CachedPicture
{
    QSize baseSize;
    QImage picture;
};

// The caches, shared by the worker threads.
struct Caches
{
    QMutex lock;
    QCache<QString, CachedPicture> pictures{pictureCacheKiB};
    QCache<QString, QString> durations{durationCacheEntries};
};

Caches &caches()
{
    static Caches shared;
    return shared;
}

// A file's identity for the caches: path, modification time and size.
QString fileKey(const QFileInfo &info)
{
    return info.filePath() + QLatin1Char('\n') +
           QString::number(info.lastModified().toMSecsSinceEpoch()) + QLatin1Char('\n') +
           QString::number(info.size());
}

QString duration(const QString &file, bool useCache)
{
    const QFileInfo info(file);
    const QString key = fileKey(info);
    if (useCache) {
        QMutexLocker locker(&caches().lock);
        if (const QString *known = caches().durations.object(key))
            return *known;
    }
    const QString text = ThumbnailWidget::videoDuration(file);
    if (useCache && !text.isEmpty()) {
        QMutexLocker locker(&caches().lock);
        caches().durations.insert(key, new QString(text));
    }
    return text;
}

TilePicture loadPicture(const QString &file, int width, bool useCache)
{
    TilePicture out;
    out.path = file;
    // A video shows the thumbnail the recorder wrote beside it; the suffix
    // test is case-sensitive, so "name.MP4" gets neither thumbnail nor
    // duration.
    if (file.endsWith(QLatin1String(".mp4"))) {
        static const char *const suffixes[] = {"jpg", "png", "bmp", "JPG", "PNG", "BMP"};
        for (const char *suffix : suffixes) {
            const QString candidate = file + QLatin1String("-thumbnail.") + QLatin1String(suffix);
            if (QFileInfo::exists(candidate)) {
                out.path = candidate;
                break;
            }
        }
        out.duration = duration(file, useCache);
    }

    const QFileInfo info(out.path);
    if (out.path.isEmpty() || !info.exists()) {
        qDebug() << "file not exist:" << out.path;
        out.result = TilePicture::Missing;
        return out;
    }

    const QString key = fileKey(info) + QLatin1Char('\n') + QString::number(width);
    if (useCache) {
        QMutexLocker locker(&caches().lock);
        if (const CachedPicture *known = caches().pictures.object(key)) {
            out.result = TilePicture::Shown;
            out.baseSize = known->baseSize;
            out.picture = known->picture;
            return out;
        }
    }

    // The tile becomes width wide and width * height / width of the picture
    // high; the picture is scaled into that size keeping its aspect ratio.
    // The reader scales while decoding where the format allows it (JPEG).
    // The format named by the suffix, without probing: the reader asks the
    // format plugins to probe a file under a process-wide lock, which would
    // stall every picture read of the program (the GUI thread's too) while
    // this file is slow to come.
    QImageReader reader(out.path, info.suffix().toLower().toLatin1());
    reader.setAutoDetectImageFormat(false);
    const QSize stored = reader.size();
    QSize target;
    if (stored.isValid() && !stored.isEmpty() && width > 0) {
        target = stored.scaled(QSize(width, width * stored.height() / stored.width()),
                               Qt::KeepAspectRatio);
        if (!target.isEmpty())
            reader.setScaledSize(target);
    }
    QImage image = reader.read();
    if (image.isNull() && info.isFile()) {
        // Contents that do not match the suffix: let the reader find out.
        QImageReader probing(out.path);
        if (target.isValid() && !target.isEmpty())
            probing.setScaledSize(target);
        image = probing.read();
    }
    if (image.isNull()) {
        qDebug() << "file exist but read failed:" << out.path;
        out.result = TilePicture::ReadFailed;
        return out;
    }
    if (target.isValid() && !target.isEmpty()) {
        out.baseSize = stored;
    } else {
        // The size was not known before decoding: scale the whole picture.
        out.baseSize = image.size();
        if (width > 0)
            image = image.scaled(QSize(width, width * image.height() / image.width()),
                                 Qt::KeepAspectRatio, Qt::SmoothTransformation);
    }
    if (image.hasAlphaChannel())
        image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    out.result = TilePicture::Shown;
    out.picture = image;

    if (useCache && !image.isNull()) {
        QMutexLocker locker(&caches().lock);
        caches().pictures.insert(key, new CachedPicture{out.baseSize, image},
                                 qMax(1, int(image.sizeInBytes() / 1024)));
    }
    return out;
}

} // namespace

TileLoader *TileLoader::instance()
{
    static QPointer<TileLoader> loader;
    if (!loader)
        loader = new TileLoader(QCoreApplication::instance());
    return loader;
}

TileLoader::TileLoader(QObject *parent) : QObject(parent)
{
    pool_.setMaxThreadCount(qMax(2, QThread::idealThreadCount()));
}

TileLoader::~TileLoader()
{
    {
        QMutexLocker locker(&lock_);
        stopping_ = true;
        onScreen_.clear();
        waiting_.clear();
    }
    pool_.waitForDone();
}

quint64 TileLoader::request(const QString &file, int width, QObject *receiver, Done done)
{
    if (synchronous()) {
        done(loadPicture(file, width, false));
        return 0;
    }
    const quint64 ticket = nextTicket_++;
    waiters_.insert(ticket, Waiter{receiver, std::move(done), file});
    {
        QMutexLocker locker(&lock_);
        waiting_.push_back(Job{ticket, file, width});
    }
    startWorkers();
    return ticket;
}

void TileLoader::promote(quint64 ticket)
{
    // The tile painted last is the one on screen now (a list that fills
    // scrolls past earlier ones), so it goes first.
    QMutexLocker locker(&lock_);
    for (std::deque<Job> *queue : {&onScreen_, &waiting_}) {
        for (auto it = queue->begin(); it != queue->end(); ++it) {
            if (it->ticket == ticket) {
                Job job = std::move(*it);
                queue->erase(it);
                onScreen_.push_front(std::move(job));
                return;
            }
        }
    }
}

void TileLoader::cancel(quint64 ticket)
{
    if (!waiters_.remove(ticket))
        return;
    QMutexLocker locker(&lock_);
    for (std::deque<Job> *queue : {&onScreen_, &waiting_}) {
        for (auto it = queue->begin(); it != queue->end(); ++it) {
            if (it->ticket == ticket) {
                queue->erase(it);
                return;
            }
        }
    }
}

bool TileLoader::idle()
{
    QMutexLocker locker(&lock_);
    return onScreen_.empty() && waiting_.empty() && answers_.empty() && workers_ == 0;
}

TilePicture TileLoader::load(const QString &file, int width)
{
    return loadPicture(file, width, true);
}

void TileLoader::clearCache()
{
    QMutexLocker locker(&caches().lock);
    caches().pictures.clear();
    caches().durations.clear();
}

void TileLoader::setSynchronous(bool on)
{
    synchronousLoads = on;
}

bool TileLoader::synchronous()
{
    return synchronousLoads;
}

void TileLoader::startWorkers()
{
    QMutexLocker locker(&lock_);
    // A worker that is reading a file takes no new job until it is done.
    const int queued = int(onScreen_.size() + waiting_.size());
    while (workers_ < pool_.maxThreadCount() && workers_ - busy_ < queued) {
        ++workers_;
        pool_.start([this]() { work(); });
    }
}

// One worker: takes jobs until both queues are empty.
void TileLoader::work()
{
    for (;;) {
        Job job;
        {
            QMutexLocker locker(&lock_);
            std::deque<Job> &queue = !onScreen_.empty() ? onScreen_ : waiting_;
            if (queue.empty() || stopping_) {
                --workers_;
                return;
            }
            job = std::move(queue.front());
            queue.pop_front();
            ++busy_;
        }
        TilePicture picture = loadPicture(job.file, job.width, true);
        QMutexLocker locker(&lock_);
        --busy_;
        answers_.push_back(Answer{job.ticket, std::move(picture)});
        if (!deliveryPosted_ && !stopping_) {
            deliveryPosted_ = true;
            QMetaObject::invokeMethod(this, "deliver", Qt::QueuedConnection);
        }
    }
}

// Hands the answers that came in to their tiles, for at most a short slice
// of time; the rest follows in the next pass of the event loop.
void TileLoader::deliver()
{
    std::vector<Answer> batch;
    {
        QMutexLocker locker(&lock_);
        batch.swap(answers_);
        deliveryPosted_ = false;
    }
    QElapsedTimer clock;
    clock.start();
    size_t next = 0;
    while (next < batch.size() && (next == 0 || clock.elapsed() < deliverySliceMs)) {
        Answer &answer = batch[next++];
        const auto it = waiters_.find(answer.ticket);
        if (it == waiters_.end())
            continue;
        const Waiter waiter = it.value();
        waiters_.erase(it);
        baseSizes_.insert(waiter.file, answer.picture.result == TilePicture::Shown
                                           ? answer.picture.baseSize
                                           : QSize(16, 9));
        if (waiter.receiver)
            waiter.done(answer.picture);
    }
    if (next < batch.size()) {
        QMutexLocker locker(&lock_);
        answers_.insert(answers_.begin(), std::make_move_iterator(batch.begin() + long(next)),
                        std::make_move_iterator(batch.end()));
        if (!deliveryPosted_) {
            deliveryPosted_ = true;
            QMetaObject::invokeMethod(this, "deliver", Qt::QueuedConnection);
        }
    }
}
