#pragma once

#include "switchtool/switchpanel.h"

// The dialog's state as plain values.
class FakePanel : public SwitchPanel
{
public:
    // Detection must set it; it starts enabled so a missing call shows.
    bool settingEnabled = true;
    QString log;
    int mode = 0;
    quint8 modifiers[4] = {0, 0, 0, 0};
    int index[4] = {-1, -1, -1, -1};

    void setSettingEnabled(bool enabled) override { settingEnabled = enabled; }
    void appendLog(const QString &text) override { log += text; }
    int outputMode() const override { return mode; }
    void setOutputMode(int m) override { mode = m; }
    quint8 keyModifiers(int key) const override { return modifiers[key]; }
    void setKeyModifiers(int key, quint8 m) override { modifiers[key] = m; }
    int keyIndex(int key) const override { return index[key]; }
    void setKeyIndex(int key, int i) override { index[key] = i; }
};
