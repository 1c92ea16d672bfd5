/*
 * Reads the saved store endpoint from Settings into a PacsEndpoint; a port text that is not a
 * decimal number becomes 0.
 */
#include "dicom/pacsendpoint.h"

#include "core/settings.h"

PacsEndpoint PacsEndpoint::configuredStore()
{
    const Settings settings;
    PacsEndpoint endpoint;
    endpoint.host = settings.value(QStringLiteral("pacs.host"), QString());
    endpoint.port = settings.value(QStringLiteral("pacs.port"), QString()).toInt(nullptr, 10);
    endpoint.aet = settings.value(QStringLiteral("pacs.aet"), QString());
    endpoint.ourae = settings.value(QStringLiteral("pacs.ourae"), QString());
    return endpoint;
}
