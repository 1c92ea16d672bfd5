#pragma once

#include <atomic>
#include <functional>
#include <memory>

class QObject;

// Network work of the DICOM side that a window starts (a connection test, a
// worklist query), run on a thread of its own so that the GUI thread never
// waits for a peer. The work is handed a cancel flag and looks at it at
// least once a second (CancellableTransport does that for DCMTK's waits).
// When the work returns, `done` runs on the thread of a context object, but
// only if the job was not cancelled meanwhile and the context still exists;
// the results travel in whatever the two functions share.
//
// The handle belongs to the caller and is used on the context's thread;
// destroying it cancels its job. A cancelled job's thread ends on its own
// once its work sees the flag; the thread is deleted when it has ended.
// Threads still running when the application object goes away are cancelled
// and waited for then, so none outlives the libraries and the Qt state its
// work uses.
class NetworkJob
{
public:
    using Work = std::function<void(const std::atomic<bool> *cancel)>;
    using Done = std::function<void()>;

    NetworkJob() = default;
    ~NetworkJob();
    NetworkJob(const NetworkJob &) = delete;
    NetworkJob &operator=(const NetworkJob &) = delete;

    // Starts work on a new thread; a job this handle still runs is
    // cancelled first. Needs the application object.
    void start(QObject *context, Work work, Done done);
    // Tells the work to stop and drops its result; returns at once.
    void cancel();
    // From start until done has run or the job was cancelled.
    bool isRunning() const;

    // The job threads of the process that have not ended yet.
    static int activeThreads();
    // Cancels every job that still runs and waits until their threads have
    // ended. The destruction of the application object calls it.
    static void cancelAndWaitAll();

private:
    struct State;
    std::shared_ptr<State> state_;
};
