/*
 * Defines the virtual destructors of the interface and its handle.
 */
#include "switchtool/hidtransport.h"

HidTransport::Handle::~Handle() = default;

HidTransport::~HidTransport() = default;
