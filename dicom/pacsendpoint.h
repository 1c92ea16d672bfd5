#pragma once

#include <QString>

// Where DICOM objects are sent: the PACS host and port, its AE title (called
// AE title) and this station's AE title (calling AE title).
struct PacsEndpoint
{
    QString host;
    int port = 0;
    QString aet;
    QString ourae;

    // The store endpoint as the PACS settings saved it ("pacs.*"); missing
    // keys give empty texts and port 0, and a store then fails.
    static PacsEndpoint configuredStore();
};
