#pragma once

#include "shell/messageboxbase.h"

class QLabel;
class QLineEdit;
class QPushButton;

// Sets the title of the examination report; it can never be stored empty.
class ReportNameDialog : public MessageBoxBase
{
    Q_OBJECT
public:
    static constexpr int MaxNameLength = 64;

    explicit ReportNameDialog(QWidget *parent = nullptr);

private slots:
    void slot_pushButtonCancel_clicked(bool checked);
    void slot_pushButtonOk_clicked(bool checked);
    void slot_lineEditReport_textChanged(QString arg1);
    void slot_retranslate();

private:
    QLabel *labelName;
    QLabel *labelTip;
    QLineEdit *lineEditReport;
    QPushButton *pushButtonCancel;
    QPushButton *pushButtonOk;
};
