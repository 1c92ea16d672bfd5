#pragma once

#include "switchtool/switchdevice.h"
#include "switchtool/switchpanel.h"

#include <QDialog>

#include <memory>

class HidTransport;
class QAction;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;

// The main dialog of Padwright: output mode, the four keys with their modifier
// boxes and key lists, "Setting" and the log. Each control's object name is
// "ctl" followed by its control id.
class CPadwrightDlg : public QDialog, public SwitchPanel
{
    Q_OBJECT
public:
    static constexpr int kKeys = 4;

    // The dialog looks for the switch through transport as soon as it is built.
    explicit CPadwrightDlg(HidTransport &transport, QWidget *parent = nullptr);
    ~CPadwrightDlg() override;

    const SwitchDevice &device() const { return *device_; }

    // SwitchPanel
    void setSettingEnabled(bool enabled) override;
    void appendLog(const QString &text) override;
    int outputMode() const override;
    void setOutputMode(int mode) override;
    quint8 keyModifiers(int key) const override;
    void setKeyModifiers(int key, quint8 modifiers) override;
    int keyIndex(int key) const override;
    void setKeyIndex(int key, int index) override;

public slots:
    // Device notifications of the HID interfaces.
    void slot_deviceArrived();
    void slot_deviceRemoved();

protected:
    void contextMenuEvent(QContextMenuEvent *event) override;

private slots:
    void slot_setting();
    void slot_about();

private:
    void buildControls();
    void OnInitDialog();

    std::unique_ptr<SwitchDevice> device_;
    QRadioButton *single_ = nullptr;
    QRadioButton *continuous_ = nullptr;
    QButtonGroup *mode_ = nullptr;
    // Per key: Ctrl, Shift, Alt and Win boxes.
    QCheckBox *modifiers_[kKeys][4] = {};
    QComboBox *keyLists_[kKeys] = {};
    QPushButton *setting_ = nullptr;
    QPlainTextEdit *log_ = nullptr;
    QAction *aboutAction_ = nullptr;
};
