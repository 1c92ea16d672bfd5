#pragma once

#include <QString>

// Where DICOM objects are sent: the PACS host and port, its AE title (called
// AE title) and this station's AE title (calling AE title), and how long a
// send or an echo waits for the PACS.
struct PacsEndpoint
{
    QString host;
    int port = 0;
    QString aet;
    QString ourae;
    // Seconds to wait for the association to be accepted or released (and
    // for the connection), and for the answer to a request; one at least.
    // Tests of peers that never answer shorten them.
    int associationTimeout = 30;
    int answerTimeout = 60;

    // The store endpoint as the PACS settings saved it ("pacs.*"); missing
    // keys give empty texts and port 0, and a store then fails. The time
    // limits are the defaults.
    static PacsEndpoint configuredStore();
};
