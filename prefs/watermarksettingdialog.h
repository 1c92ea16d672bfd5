#pragma once

#include "shell/messageboxbase.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

// Chooses the live view's watermark: none, a line of text or an image
// ("watertype", "watertext", "waterimg").
class WaterMarkSettingDialog : public MessageBoxBase
{
    Q_OBJECT
public:
    explicit WaterMarkSettingDialog(QWidget *parent = nullptr);

    QString type() const { return waterType_; }
    QString errorText() const;

private slots:
    void slot_pushButtonBrowse_clicked(bool checked);
    void slot_pushButtonCancel_clicked(bool checked);
    void slot_pushButtonOk_clicked(bool checked);
    void slot_retranslate();

private:
    void changeType(QRadioButton *checked);
    void showImagePath(const QString &path);
    // The value stored in "waterimg" for the chosen image.
    static QString storedImagePath(const QString &image);

    QString waterType_;
    QRadioButton *radioNone;
    QRadioButton *radioText;
    QRadioButton *radioPhoto;
    QLineEdit *lineEditText;
    QLineEdit *lineEditPhoto;
    QPushButton *pushButtonBrowse;
    QLabel *labelError;
    QPushButton *pushButtonCancel;
    QPushButton *pushButtonOk;
};
