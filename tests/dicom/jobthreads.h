#pragma once

#include "dicom/networkjob.h"

#include <QCoreApplication>
#include <QtTest>

namespace DicomTest {

// True once every network job's thread has ended and what they left for the
// event loop (a late answer included) has been delivered.
inline bool jobThreadsEnded()
{
    return QTest::qWaitFor(
        [] {
            if (NetworkJob::activeThreads() != 0)
                return false;
            QCoreApplication::sendPostedEvents();
            return true;
        },
        30000);
}

} // namespace DicomTest
