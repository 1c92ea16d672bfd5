#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <memory>

class QThread;

// Sends records one file after another on a thread of its own, so that a
// long video travelling to a slow PACS never holds the window. The sender
// lives on the thread that created it; its signals arrive there through the
// event loop. cancel() lets the file being sent finish and sends no further
// one. Destroying the sender cancels and waits for the current file.
class RecordSender : public QObject
{
    Q_OBJECT
public:
    // Stores one file; runs on the sender's thread, so it must not touch
    // widgets. Returns success.
    using StoreFunction = std::function<bool(const QString &file)>;

    explicit RecordSender(QObject *parent = nullptr);
    ~RecordSender() override;

    // Starts sending files with store; false (nothing started) while a send
    // runs.
    bool start(const QStringList &files, StoreFunction store);
    // Sends no file after the current one.
    void cancel();
    bool isRunning() const;

signals:
    // The file with the 1-based number of total is being sent now.
    void fileStarted(int number, int total);
    // The send has ended: ok when every file was stored; stored files were
    // stored, the rest were not sent (cancelled) or failed.
    void finished(bool ok, int stored, int total);

private:
    void run(const QStringList &files, const StoreFunction &store);

    std::unique_ptr<QThread> thread_;
    std::atomic_bool cancelled_{false};
};
