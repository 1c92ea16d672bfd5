#pragma once

#include <QString>
#include <QtGlobal>

// What the switch operations need from the dialog: the "Setting" button, the log,
// the output-mode choice and, per key (0 to 3), the four modifier boxes and the
// key list. The dialog implements it; tests use a plain one.
class SwitchPanel
{
public:
    virtual ~SwitchPanel() = default;

    virtual void setSettingEnabled(bool enabled) = 0;

    // Appends text to the log at the caret.
    virtual void appendLog(const QString &text) = 0;

    // The radio choice as an index: 0 "Continuous Output", 1 "Single Output".
    virtual int outputMode() const = 0;
    virtual void setOutputMode(int mode) = 0;

    // The modifier boxes of a key as a modifier byte: bit 0 Ctrl, bit 1 Shift,
    // bit 2 Alt, bit 3 Win.
    virtual quint8 keyModifiers(int key) const = 0;
    virtual void setKeyModifiers(int key, quint8 modifiers) = 0;

    // The selected item of a key's list; -1 when nothing is selected.
    virtual int keyIndex(int key) const = 0;
    virtual void setKeyIndex(int key, int index) = 0;
};
