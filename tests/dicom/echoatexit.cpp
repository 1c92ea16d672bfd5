// A program that ends while a C-ECHO waits for a peer that never answers.
// Its owner never cancels the echo: the end of the application object must,
// and must wait for the echo's thread before the program's libraries go
// away. Prints "echo ended: cancelled" when the echo returned after the
// cancel; exit status 0 unless the peer could not be set up.
//
// usage: echoatexit

#include "dicom/networkjob.h"
#include "dicom/zdicom.h"
#include "tests/dicom/dicomtestsupport.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <cstdio>

int main(int argc, char *argv[])
{
    // The peer outlives the application object, so that only the cancel can
    // end the echo's wait.
    DicomTest::SilentPeer silent;
    if (!silent.isValid())
        return 2;
    static NetworkJob job;
    QCoreApplication app(argc, argv);
    PacsEndpoint endpoint;
    endpoint.associationTimeout = 600;
    endpoint.answerTimeout = 600;
    endpoint.host = QStringLiteral("127.0.0.1");
    endpoint.port = silent.port();
    endpoint.aet = QStringLiteral("HUNG_PACS");
    endpoint.ourae = QStringLiteral("ORVEX");
    QObject context;
    job.start(
        &context,
        [endpoint](const std::atomic<bool> *cancel) {
            const EchoResult result = ZDicom::sendEcho(endpoint, cancel);
            std::printf("echo ended: %s\n", result.cancelled ? "cancelled" : "not cancelled");
            std::fflush(stdout);
        },
        [] {});
    QElapsedTimer clock;
    clock.start();
    while (silent.connections() == 0) {
        if (clock.elapsed() > 60000)
            return 3;
        QThread::msleep(10);
    }
    std::printf("quitting while the echo waits\n");
    std::fflush(stdout);
    return 0;
}
