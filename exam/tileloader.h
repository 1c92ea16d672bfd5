#pragma once

#include <QHash>
#include <QImage>
#include <QMutex>
#include <QObject>
#include <QPointer>
#include <QSize>
#include <QString>
#include <QThreadPool>

#include <deque>
#include <functional>
#include <vector>

// What a tile shows of its file: the picture scaled to the tile's width, the
// size of the picture as read, and a video's duration text.
struct TilePicture
{
    enum Result
    {
        Shown,
        ReadFailed,
        Missing
    };

    Result result = Missing;
    // The file read: the file itself, or a video's thumbnail beside it.
    QString path;
    // The size of the picture as stored (sets the tile's aspect ratio).
    QSize baseSize;
    // The picture scaled to the requested width, keeping the aspect ratio.
    QImage picture;
    // "hh:mm:ss" for a video with a readable positive duration.
    QString duration;
};

// Reads and scales the pictures of thumbnail tiles on worker threads, so a
// grid of a thousand photos never blocks the window.
//
// Threads: request, promote and cancel are called on the GUI thread, where
// the loader lives; the loads run on the loader's own pool; the answers are
// handed back to the GUI thread in batches and passed on only to receivers
// that still exist. Requests wait in two queues: those of tiles on screen
// (promoted when a tile paints without its picture, the latest first) go
// first, the others in the order asked. Scaled pictures and durations are cached per file (path,
// width and modification time), so opening the same records again costs a
// file-system look-up per tile.
class TileLoader : public QObject
{
    Q_OBJECT
public:
    using Done = std::function<void(const TilePicture &picture)>;

    // The loader of the process, created on the first call (GUI thread).
    static TileLoader *instance();
    ~TileLoader() override;

    // Queues a load of file at width; done runs later on the GUI thread
    // while receiver exists. Returns a ticket for promote and cancel.
    quint64 request(const QString &file, int width, QObject *receiver, Done done);
    // Moves a waiting request to the front of the queue of tiles on screen.
    void promote(quint64 ticket);
    // Forgets a request: it is not loaded if it still waits, and its answer
    // is dropped if it is being loaded.
    void cancel(quint64 ticket);

    // True when no request waits, is being loaded or waits for delivery.
    bool idle();

    // Finds the picture of file (for ".mp4" the first thumbnail beside it,
    // and the video's duration), reads it scaled to width, and logs a
    // missing or unreadable picture. Uses the cache. Safe on any thread.
    static TilePicture load(const QString &file, int width);

    // The aspect ratio of file's tile when it was shown before (for a lost
    // picture 16:9), so a rebuilt tile is laid out at its final height
    // before its picture arrives. GUI thread.
    QSize knownBaseSize(const QString &file) const { return baseSizes_.value(file); }

    // Empties the picture and duration caches.
    static void clearCache();
    // On: requests are loaded at once on the calling thread without the
    // cache, the way tiles were read before the loader existed. Used to
    // measure the difference; off by default.
    static void setSynchronous(bool on);
    static bool synchronous();

private:
    struct Job
    {
        quint64 ticket;
        QString file;
        int width;
    };
    struct Answer
    {
        quint64 ticket;
        TilePicture picture;
    };
    struct Waiter
    {
        QPointer<QObject> receiver;
        Done done;
        QString file;
    };

    explicit TileLoader(QObject *parent);
    void startWorkers();
    void work();
    Q_INVOKABLE void deliver();

    QThreadPool pool_;
    // Guards the queues, the answers and the worker count.
    QMutex lock_;
    std::deque<Job> onScreen_;
    std::deque<Job> waiting_;
    std::vector<Answer> answers_;
    int workers_ = 0;
    // Workers reading a file at the moment.
    int busy_ = 0;
    bool deliveryPosted_ = false;
    bool stopping_ = false;
    // GUI thread only.
    QHash<quint64, Waiter> waiters_;
    QHash<QString, QSize> baseSizes_;
    quint64 nextTicket_ = 1;
};
