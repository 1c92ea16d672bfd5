#include "dicom/networkjob.h"

#include <QCoreApplication>
#include <QList>
#include <QMutex>
#include <QMutexLocker>
#include <QThread>

struct NetworkJob::State
{
    // Shared with the thread's work, which may outlive the handle.
    std::shared_ptr<std::atomic<bool>> cancel = std::make_shared<std::atomic<bool>>(false);
    // Set on the context's thread once done has run.
    bool done = false;
};

namespace {

struct Running
{
    QThread *thread;
    std::shared_ptr<std::atomic<bool>> cancel;
};

// The job threads that have not been deleted yet.
struct Registry
{
    QMutex mutex;
    QList<Running> running;
    bool exitHookAdded = false;
};

Registry &registry()
{
    static Registry instance;
    return instance;
}

void remember(QThread *thread, const std::shared_ptr<std::atomic<bool>> &cancel)
{
    Registry &r = registry();
    QMutexLocker lock(&r.mutex);
    r.running.append(Running{thread, cancel});
    if (!r.exitHookAdded) {
        r.exitHookAdded = true;
        qAddPostRoutine(&NetworkJob::cancelAndWaitAll);
    }
}

// Takes thread out of the registry; false when it was not (any more) in it.
bool forget(QThread *thread)
{
    Registry &r = registry();
    QMutexLocker lock(&r.mutex);
    for (int i = 0; i < r.running.size(); ++i) {
        if (r.running.at(i).thread == thread) {
            r.running.removeAt(i);
            return true;
        }
    }
    return false;
}

} // namespace

NetworkJob::~NetworkJob()
{
    cancel();
}

void NetworkJob::start(QObject *context, Work work, Done done)
{
    cancel();
    auto state = std::make_shared<State>();
    state_ = state;
    const std::shared_ptr<std::atomic<bool>> flag = state->cancel;
    QThread *thread = QThread::create([flag, work = std::move(work)] { work(flag.get()); });
    thread->setObjectName(QStringLiteral("NetworkJob"));
    // Queued to the context's thread; dropped with the context.
    QObject::connect(thread, &QThread::finished, context, [state, done = std::move(done)] {
        if (state->cancel->load())
            return;
        state->done = true;
        done();
    });
    // The thread object is deleted on the application's thread once it has
    // ended, unless cancelAndWaitAll() took it first.
    QObject::connect(thread, &QThread::finished, QCoreApplication::instance(), [thread] {
        if (!forget(thread))
            return;
        thread->wait();
        delete thread;
    });
    remember(thread, flag);
    thread->start();
}

void NetworkJob::cancel()
{
    if (state_)
        state_->cancel->store(true);
    state_.reset();
}

bool NetworkJob::isRunning() const
{
    return state_ && !state_->cancel->load() && !state_->done;
}

int NetworkJob::activeThreads()
{
    Registry &r = registry();
    QMutexLocker lock(&r.mutex);
    int count = 0;
    for (const Running &job : qAsConst(r.running)) {
        if (!job.thread->isFinished())
            ++count;
    }
    return count;
}

void NetworkJob::cancelAndWaitAll()
{
    QList<Running> all;
    {
        Registry &r = registry();
        QMutexLocker lock(&r.mutex);
        all.swap(r.running);
    }
    for (const Running &job : qAsConst(all))
        job.cancel->store(true);
    for (const Running &job : qAsConst(all)) {
        job.thread->wait();
        delete job.thread;
    }
}
