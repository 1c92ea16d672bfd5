#pragma once

#include "shell/messageboxbase.h"

class QButtonGroup;
class QLabel;
class QPushButton;
class QToolButton;

// Chooses the operation of each of the two camera-head buttons
// ("camera_key_1", "camera_key_2").
class KeySettingDialog : public MessageBoxBase
{
    Q_OBJECT
public:
    explicit KeySettingDialog(QWidget *parent = nullptr);

    // The operation names, in button order.
    static const QStringList &operations();

    QString key1() const { return key1Operation_; }
    QString key2() const { return key2Operation_; }

private slots:
    void slot_pushButtonOk_clicked(bool checked);
    void slot_retranslate();

private:
    QButtonGroup *buildRow(int row, QString *member);
    void load();

    QString key1Operation_;
    QString key2Operation_;
    QLabel *key1Label;
    QLabel *key2Label;
    QButtonGroup *group1;
    QButtonGroup *group2;
    QPushButton *buttonCancel;
    QPushButton *buttonOK;
};
