#pragma once

#include <QCoreApplication>
#include <QDateTime>
#include <QList>
#include <QString>

class QObject;

// At start-up, before the main window: every recording journal the last run
// left behind (RecordingJournal) is followed up. Its segment becomes a
// regular MP4 with its thumbnail (SegmentRecovery) and gets its row in
// "recd" for the journal's patient with the segment's start time; then the
// journal goes. A segment that held no picture is removed. A journal whose
// work cannot be done now (the drive is not there, the database refuses)
// stays for the next start; a second run never enters a row twice. Only the
// journals listed in the home folder are read: nothing walks the record tree.
class RecordingRecovery
{
    Q_DECLARE_TR_FUNCTIONS(RecordingRecovery)
public:
    struct Recovered
    {
        QString file;
        QString patient; // uuid; empty for an anonymous recording
        QDateTime started;
    };

    // Follows up every listed journal; waits for the database with receiver
    // (events are processed meanwhile). Returns the segments recovered.
    static QList<Recovered> run(QObject *receiver);

    // The notice for the user: how many recordings were recovered, then one
    // line each with the patient (ID and name; "anonymous") and the start
    // time. Empty when none was.
    static QString notice(const QList<Recovered> &recovered, QObject *receiver);
};
