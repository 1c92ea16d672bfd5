/*
 * Holds one fixed table that pairs the text of a key list row with the key's code, and looks it up
 * in both directions. The index is the link between them: CPadwrightDlg fills its lists in table
 * order, so a selected row can be passed to code(), and the result of indexOfCode() can be
 * selected as a row. Changing the order of the entries changes the rows and the codes together.
 */
#include "switchtool/keytable.h"

namespace {

// Text and code stand in one entry so that they cannot drift apart when a row is added or moved;
// KeyTable::kCount must then change with the table.
struct KeyEntry
{
    const char *text; // UTF-8
    quint8 code;
};

// The list texts keep their leading blanks exactly: they line the names up in
// the drop-down lists.
constexpr KeyEntry kKeys[KeyTable::kCount] = {
    {"   Not Use", 0x00},        {"      A", 0x04},   {"      B", 0x05},  {"      C", 0x06},
    {"      D", 0x07},           {"      E", 0x08},   {"      F", 0x09},  {"      G", 0x0A},
    {"      H", 0x0B},           {"      I", 0x0C},   {"      J", 0x0D},  {"      K", 0x0E},
    {"      L", 0x0F},           {"      M", 0x10},   {"      N", 0x11},  {"      O", 0x12},
    {"      P", 0x13},           {"      Q", 0x14},   {"      R", 0x15},  {"      S", 0x16},
    {"      T", 0x17},           {"      U", 0x18},   {"      V", 0x19},  {"      W", 0x1A},
    {"      X", 0x1B},           {"      Y", 0x1C},   {"      Z", 0x1D},  {"      1", 0x1E},
    {"      2", 0x1F},           {"      3", 0x20},   {"      4", 0x21},  {"      5", 0x22},
    {"      6", 0x23},           {"      7", 0x24},   {"      8", 0x25},  {"      9", 0x26},
    {"      0", 0x27},           {"    Enter", 0x28}, {"     Esc", 0x29}, {" Backspace", 0x2A},
    {"     Tab", 0x2B},          {"    Space", 0x2C}, {"     -_", 0x2D},  {"     +=", 0x2E},
    {"     {[", 0x2F},           {"     }]", 0x30},   {"     |\\", 0x31}, {"     ;:", 0x33},
    {"     \u2019\u201C", 0x34}, {"     `~", 0x35},   {"     ,<", 0x36},  {"     .>", 0x37},
    {"     /?", 0x38},           {"     F1", 0x3A},   {"     F2", 0x3B},  {"     F3", 0x3C},
    {"     F4", 0x3D},           {"     F5", 0x3E},   {"     F6", 0x3F},  {"     F7", 0x40},
    {"     F8", 0x41},           {"     F9", 0x42},   {"     F10", 0x43}, {"     F11", 0x44},
    {"     F12", 0x45},          {"    Caps", 0x39},  {"     Num", 0x53}, {"    Scroll", 0x47},
    {"    Print", 0x46},         {"    Pause", 0x48}, {"     Ins", 0x49}, {"     Home", 0x4A},
    {"   Page Up", 0x4B},        {"     Del", 0x4C},  {"     End", 0x4D}, {"  Page Down", 0x4E},
    {"    Right", 0x4F},         {"    Left", 0x50},  {"    Down", 0x51}, {"     Up", 0x52},
    {"     (/)", 0x54},          {"     (*)", 0x55},  {"     (-)", 0x56}, {"     (+)", 0x57},
    {"   (Enter)", 0x58},        {"     (1)", 0x59},  {"     (2)", 0x5A}, {"     (3)", 0x5B},
    {"     (4)", 0x5C},          {"     (5)", 0x5D},  {"     (6)", 0x5E}, {"     (7)", 0x5F},
    {"     (8)", 0x60},          {"     (9)", 0x61},  {"     (0)", 0x62}, {"     (Del)", 0x63},
    {"     App", 0x65},
};

} // namespace

QString KeyTable::itemText(int index)
{
    if (index < 0 || index >= kCount)
        return QString();
    return QString::fromUtf8(kKeys[index].text);
}

// An index outside the table gives 0, the code of row 0, "Not Use". So -1, which
// CPadwrightDlg::keyIndex() returns when nothing is selected, counts as an unused key.
quint8 KeyTable::code(int index)
{
    if (index < 0 || index >= kCount)
        return 0;
    return kKeys[index].code;
}

int KeyTable::indexOfCode(quint8 code)
{
    // The table is not sorted by code, for example 0x39 follows 0x45, so it is searched from the
    // start. Code 0x39 is found at index 65.
    for (int i = 0; i < kCount; ++i) {
        if (kKeys[i].code == code)
            return i;
    }
    // A code without an entry, such as 0x32, falls back to row 0. Passing that row to code() gives
    // 0x00, so the original value does not survive the round trip.
    return 0;
}
