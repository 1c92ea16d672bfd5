#pragma once

#include <QString>
#include <QtGlobal>

// The keys the switch can type: 97 entries, each a list item text (with its
// leading blanks) and a usage id of the USB HID Keyboard/Keypad page. The index
// of an entry is the index of its item in every key list of the dialog.
class KeyTable
{
public:
    static constexpr int kCount = 97;

    // The list item text of entry index, leading blanks included.
    static QString itemText(int index);

    // The usage id of entry index; 0 ("Not Use") for an index outside the table.
    static quint8 code(int index);

    // The first entry whose usage id is code; 0 ("Not Use") when none has it.
    static int indexOfCode(quint8 code);
};
