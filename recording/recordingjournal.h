#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

// A small text file beside a segment that is being written, holding what is
// needed to finish the segment and enter its row when the program did not
// (a crash, a power cut): the file, the patient it was recorded for (empty:
// anonymous), when it started and its thumbnail. The journal is written and
// synced to the disk before the segment's file is made, and removed once the
// segment is finished and entered. Every journal is also listed in a file in
// the home folder, so the next start finds the journals left behind without
// walking the record tree (which may be on a network drive).
// All functions are thread-safe (the recorder thread writes, the GUI thread
// removes); they do blocking file I/O.
class RecordingJournal
{
public:
    struct Entry
    {
        QString file;
        QString patient; // the patient's uuid; empty for an anonymous recording
        QDateTime started;
        QString thumbnail;
    };

    // The journal of a segment: its file name followed by ".journal".
    static QString journalPath(const QString &segment);
    // The list of open journals in the home folder.
    static QString listPath();

    // Writes the journal beside entry.file and lists it, both synced to the
    // disk. On failure returns false with the system's text in reason.
    static bool write(const Entry &entry, QString *reason = nullptr);
    // Reads a journal; false when it cannot be read or names no file.
    static bool read(const QString &journal, Entry *entry);
    // Removes the journal of a segment and its line in the list.
    static void remove(const QString &segment);
    // The journals listed in the home folder, oldest first.
    static QStringList listed();
    // Removes a journal's line from the list (the journal itself stays).
    static void unlist(const QString &journal);
};
