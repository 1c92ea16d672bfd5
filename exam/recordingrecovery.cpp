/*
 * Turns the journals of interrupted recordings into finished files with patient rows, and words
 * the notice about them. run takes each journal through the same order: find it, read it, finish
 * its segment, enter the row, remove the journal. Because removal comes last, a run that breaks
 * off midway meets the journal again and repeats the steps. The list run returns is what notice
 * expects, which loads each patient by the uuid kept in it.
 */
#include "exam/recordingrecovery.h"

#include "patients/patient.h"
#include "patients/patientstore.h"
#include "patients/record.h"
#include "recording/recordingjournal.h"
#include "recording/segmentrecovery.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>

QList<RecordingRecovery::Recovered> RecordingRecovery::run(QObject *receiver)
{
    QList<Recovered> recovered;
    const QStringList journals = RecordingJournal::listed();
    for (const QString &journal : journals) {
        // With the folder present and only the journal missing, the journal is really gone and
        // leaves the list; with the folder missing too, it stays listed for a later run.
        if (!QFileInfo::exists(journal)) {
            // A folder that is not there may be a drive that is not mounted.
            if (!QFileInfo(journal).absoluteDir().exists()) {
                qDebug().noquote() << "recording journal out of reach, kept:" << journal;
                continue;
            }
            qDebug().noquote() << "recording journal gone:" << journal;
            RecordingJournal::unlist(journal);
            continue;
        }
        RecordingJournal::Entry entry;
        // Without a readable entry the recording's file name is unknown, so the journal can only
        // be taken off the list by its own path.
        if (!RecordingJournal::read(journal, &entry)) {
            qDebug().noquote() << "recording journal unreadable, left as it is:" << journal;
            RecordingJournal::unlist(journal);
            continue;
        }

        const SegmentRecovery::Result result = SegmentRecovery::finish(entry.file, entry.thumbnail);
        // Each continue goes on to the next journal, while break leaves only the switch, so just a
        // recovered segment reaches the row step. Failed keeps its journal for another try;
        // Missing and Removed drop it because no file is left to work on.
        switch (result.outcome) {
        case SegmentRecovery::Failed:
            qDebug().noquote()
                << "interrupted recording not recovered, tried again at the next start:"
                << entry.file << result.reason;
            continue;
        case SegmentRecovery::Missing:
            qDebug().noquote() << "interrupted recording has no file:" << entry.file;
            RecordingJournal::remove(entry.file);
            continue;
        case SegmentRecovery::Removed:
            qDebug().noquote() << "interrupted recording held no picture, removed:" << entry.file
                               << result.reason;
            RecordingJournal::remove(entry.file);
            continue;
        case SegmentRecovery::Recovered:
            break;
        }

        // An anonymous recording has no patient to enter a row for; it skips this step but is
        // still reported as recovered.
        if (!entry.patient.isEmpty()) {
            // The row may be there already: a crash after it was entered.
            const int present = PatientStore::hasRecord(entry.patient, entry.file, receiver);
            QString error;
            // A negative answer means the lookup failed, 0 that the row is absent. Nothing is
            // added after a failed lookup, since the row might exist and would then be entered
            // twice. The journal stays, so the next run passes the already finished segment
            // through SegmentRecovery::finish again.
            if (present < 0 ||
                (present == 0 &&
                 !PatientStore::addRecord(Record{entry.patient,
                                                 entry.started.toString(Record::timeFormat()),
                                                 entry.file},
                                          receiver, &error))) {
                qDebug().noquote()
                    << "interrupted recording has no row yet, tried again at the next start:"
                    << entry.file << error;
                continue;
            }
        }
        qDebug().noquote() << "recovered interrupted recording:" << entry.file << "patient:"
                           << (entry.patient.isEmpty() ? QStringLiteral("anonymous")
                                                       : entry.patient)
                           << "started:" << entry.started.toString(Record::timeFormat())
                           << "video packets:" << result.videoPackets
                           << "audio packets:" << result.audioPackets;
        // Must follow the row: the journal is the source of the patient and start time, and a
        // crash after an earlier removal would lose both.
        RecordingJournal::remove(entry.file);
        recovered << Recovered{entry.file, entry.patient, entry.started};
    }
    return recovered;
}

QString RecordingRecovery::notice(const QList<Recovered> &recovered, QObject *receiver)
{
    if (recovered.isEmpty())
        return QString();
    const int count = recovered.size();
    // One recording has its own text because %n without a loaded translation merely inserts the
    // number and would give "1 interrupted recordings".
    QString text = count == 1 ? tr("1 interrupted recording was recovered")
                              : tr("%n interrupted recordings were recovered", nullptr, count);
    for (const Recovered &one : recovered) {
        QString who = tr("anonymous");
        Patient patient;
        // simplified() closes the gap an empty name part leaves: "17", "" and "Lee" become "17
        // Lee".
        if (!one.patient.isEmpty() && PatientStore::load(one.patient, receiver, &patient))
            who = QStringList{patient.idNumber, patient.firstName, patient.lastName}
                      .join(QLatin1Char(' '))
                      .simplified();
        text += QLatin1Char('\n') + who + QStringLiteral(", ") +
                one.started.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    }
    return text;
}
