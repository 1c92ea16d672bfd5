#pragma once

#include "dicom/zdicom.h"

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
// event loop. cancel() ends the file being sent within about a second (the
// store function is handed the flag it sets) and sends no further one.
// Destroying the sender cancels and waits for the current file.
class RecordSender : public QObject
{
    Q_OBJECT
public:
    // Stores one file; runs on the sender's thread, so it must not touch
    // widgets. cancel is set when the send is cancelled; the function gives
    // up on the file as soon as it sees it.
    using StoreFunction =
        std::function<StoreResult(const QString &file, const std::atomic<bool> *cancel)>;

    explicit RecordSender(QObject *parent = nullptr);
    ~RecordSender() override;

    // Starts sending files with store; false (nothing started) while a send
    // runs.
    bool start(const QStringList &files, StoreFunction store);
    // Gives up on the current file and sends no further one.
    void cancel();
    bool isRunning() const;

signals:
    // The file with the 1-based number of total is being sent now.
    void fileStarted(int number, int total);
    // The send has ended: ok when every file was stored; stored files were
    // taken by the PACS, the rest were not sent (cancelled) or failed.
    // cancelled: the cancel ended it before every file was stored. error:
    // why the last file that failed was not stored (empty when none failed).
    void finished(bool ok, int stored, int total, bool cancelled, QString error);

private:
    void run(const QStringList &files, const StoreFunction &store);

    std::unique_ptr<QThread> thread_;
    std::atomic<bool> cancelled_{false};
};
