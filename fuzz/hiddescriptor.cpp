/*
 * Parses the input as a HID report descriptor, traps if one reported as invalid still lists
 * collections, and runs the switch matching over each collection found.
 */
#include "fuzz/fuzztargets.h"
#include "switchtool/reportdescriptor.h"
#include "switchtool/switchdevice.h"

namespace fuzz {

int hidDescriptor(const std::uint8_t *data, std::size_t size)
{
    const ReportDescriptor descriptor(QByteArray(reinterpret_cast<const char *>(data), int(size)));
    if (!descriptor.isValid() && !descriptor.collections().isEmpty())
        __builtin_trap(); // a malformed descriptor must have no collections
    for (const HidCollectionCaps &caps : descriptor.collections())
        SwitchDevice::matches(caps);
    return 0;
}

} // namespace fuzz
