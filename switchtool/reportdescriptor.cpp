/*
 * Walks a HID report descriptor item by item and derives, for each top-level collection, its usage
 * and the byte lengths of its longest input, output and feature reports. Global items update a
 * state that persists and can be pushed and popped, local items last until the next main item, and
 * main items open and close collections or add bits to the current totals. Opening an outermost
 * collection appends its entry; closing it fills in the lengths. A malformed item makes parse()
 * give up, and the constructor then discards what was gathered.
 */
#include "switchtool/reportdescriptor.h"

#include <QMap>

#include <array>

namespace {

// Item types and tags of short items.
enum ItemType
{
    Main = 0,
    Global = 1,
    Local = 2
};
enum MainTag
{
    Input = 0x8,
    Output = 0x9,
    Collection = 0xA,
    Feature = 0xB,
    EndCollection = 0xC
};
enum GlobalTag
{
    UsagePage = 0x0,
    ReportSize = 0x7,
    ReportId = 0x8,
    ReportCount = 0x9,
    Push = 0xA,
    Pop = 0xB
};
enum LocalTag
{
    Usage = 0x0
};

constexpr quint8 kLongItemPrefix = 0xFE;
constexpr int kMaxGlobalStackDepth = 32;
// A report longer than this many bits cannot travel in a HID transfer.
constexpr quint64 kMaxReportBits = 8ull * 0xFFFF;

struct GlobalState
{
    quint32 usagePage = 0;
    quint32 reportSize = 0;
    quint32 reportId = 0;
    quint32 reportCount = 0;
};

// Bits per report id of one kind (input, output, feature) in one collection.
using ReportBits = QMap<quint32, quint64>;

// Rounds each report up to whole bytes, takes the longest and adds one for the id byte. Ids with
// 72 and 12 bits give 9 and 2 bytes, so the result is 10. An item of zero bits still creates a map
// entry, so the result is then 1, not 0.
int byteLength(const ReportBits &bits)
{
    quint64 longest = 0;
    for (quint64 b : bits)
        longest = qMax(longest, (b + 7) / 8);
    return bits.isEmpty() ? 0 : int(longest) + 1;
}

} // namespace

ReportDescriptor::ReportDescriptor(const QByteArray &descriptor)
{
    valid_ = parse(descriptor);
    // parse() may fail after some collections were already appended, so the partial result is
    // dropped.
    if (!valid_) {
        collections_.clear();
        usesReportIds_ = false;
    }
}

bool ReportDescriptor::parse(const QByteArray &descriptor)
{
    const auto *bytes = reinterpret_cast<const quint8 *>(descriptor.constData());
    const int size = descriptor.size();

    GlobalState global;
    QVector<GlobalState> globalStack;
    bool haveUsage = false;
    quint32 firstUsage = 0;
    int firstUsageSize = 0;
    int depth = 0;
    // Input, output and feature bits of the current top-level collection.
    std::array<ReportBits, 3> bits;

    // Runs while the closing collection is still the last entry. The totals must be emptied here,
    // or the next top-level collection would inherit them.
    auto finishCollection = [&]() {
        HidCollectionCaps &caps = collections_.last();
        caps.inputReportByteLength = byteLength(bits[0]);
        caps.outputReportByteLength = byteLength(bits[1]);
        caps.featureReportByteLength = byteLength(bits[2]);
        for (ReportBits &b : bits)
            b.clear();
    };

    int pos = 0;
    while (pos < size) {
        const quint8 prefix = bytes[pos];
        if (prefix == kLongItemPrefix) {
            // Long items carry no information needed here: skip them.
            if (pos + 2 >= size)
                return false;
            const int dataSize = bytes[pos + 1];
            if (pos + 3 + dataSize > size)
                return false;
            // Prefix, size byte and tag byte precede the data, hence the 3.
            pos += 3 + dataSize;
            continue;
        }
        // The two low bits of the prefix code the data size, and code 3 means four bytes, not
        // three. Prefix 0x95 thus splits into size 1, type 1 (Global) and tag 9 (ReportCount).
        static const int dataSizes[4] = {0, 1, 2, 4};
        const int dataSize = dataSizes[prefix & 0x3];
        const int type = (prefix >> 2) & 0x3;
        const int tag = prefix >> 4;
        if (pos + 1 + dataSize > size)
            return false;
        quint32 value = 0;
        // Little-endian: bytes 0x34 0x12 give 0x1234. Nothing is sign-extended.
        for (int i = 0; i < dataSize; ++i)
            value |= quint32(bytes[pos + 1 + i]) << (8 * i);
        pos += 1 + dataSize;

        if (type == Global) {
            switch (tag) {
            case UsagePage:
                global.usagePage = value & 0xFFFF;
                break;
            case ReportSize:
                global.reportSize = value;
                break;
            case ReportId:
                if (value == 0 || value > 255)
                    return false;
                global.reportId = value;
                usesReportIds_ = true;
                break;
            case ReportCount:
                global.reportCount = value;
                break;
            case Push:
                if (globalStack.size() >= kMaxGlobalStackDepth)
                    return false;
                globalStack.append(global);
                break;
            case Pop:
                if (globalStack.isEmpty())
                    return false;
                global = globalStack.takeLast();
                break;
            default:
                break;
            }
        } else if (type == Local) {
            // Only the first usage before a main item counts; its size is kept to tell a four-byte
            // usage from a short one.
            if (tag == Usage && !haveUsage) {
                haveUsage = true;
                firstUsage = value;
                firstUsageSize = dataSize;
            }
        } else if (type == Main) {
            switch (tag) {
            case Collection:
                if (depth == 0) {
                    HidCollectionCaps caps;
                    if (haveUsage && firstUsageSize == 4) {
                        // An extended usage names its page in the upper half.
                        caps.usagePage = quint16(firstUsage >> 16);
                        caps.usage = quint16(firstUsage & 0xFFFF);
                    } else {
                        caps.usagePage = quint16(global.usagePage);
                        caps.usage = haveUsage ? quint16(firstUsage & 0xFFFF) : 0;
                    }
                    collections_.append(caps);
                }
                // Nested collections only deepen the count; their data items add to the enclosing
                // top-level entry.
                ++depth;
                break;
            case EndCollection:
                if (depth == 0)
                    return false;
                if (--depth == 0)
                    finishCollection();
                break;
            case Input:
            case Output:
            case Feature: {
                // Data items outside every collection belong to no interface.
                if (depth == 0)
                    break;
                const int kind = tag == Input ? 0 : tag == Output ? 1 : 2;
                // Bounding both factors first keeps the 64-bit product below from overflowing.
                if (global.reportSize > kMaxReportBits || global.reportCount > kMaxReportBits)
                    return false;
                // Items sharing a report id accumulate, even when other ids come between them.
                quint64 &total = bits[kind][global.reportId];
                total += quint64(global.reportSize) * quint64(global.reportCount);
                if (total > kMaxReportBits)
                    return false;
                break;
            }
            default:
                break;
            }
            // Local items apply to the next main item only.
            haveUsage = false;
            firstUsage = 0;
            firstUsageSize = 0;
        }
    }
    return depth == 0;
}
