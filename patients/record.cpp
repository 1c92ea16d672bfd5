/*
 * Tells photos from videos by the ending of the file name alone, without opening the file, and
 * uses the two tests to split a list of records into parallel lists.
 */
#include "patients/record.h"

bool Record::isPhoto() const
{
    for (const char *suffix : {".png", ".bmp", ".jpg"}) {
        if (file.endsWith(QLatin1String(suffix), Qt::CaseInsensitive))
            return true;
    }
    return false;
}

bool Record::isVideo() const
{
    return !isPhoto() && file.endsWith(QLatin1String(".mp4"), Qt::CaseInsensitive);
}

RecordLists RecordLists::of(const QList<Record> &records)
{
    RecordLists lists;
    for (const Record &record : records) {
        // File and time are appended together, so one index fits both lists.
        if (record.isPhoto()) {
            lists.photoFiles << record.file;
            lists.photoTimes << record.time;
        } else if (record.isVideo()) {
            lists.videoFiles << record.file;
            lists.videoTimes << record.time;
        }
    }
    return lists;
}
