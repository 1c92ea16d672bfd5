#pragma once

#include "shell/messageboxbase.h"

class QLabel;
class QLineEdit;
class QPushButton;

// Sets the hospital name and the department printed at the head of every report.
class HospitalDialog : public MessageBoxBase
{
    Q_OBJECT
public:
    static constexpr int MaxDepartmentLength = 64;

    explicit HospitalDialog(QWidget *parent = nullptr);

private slots:
    void slot_pushButtonCancel_clicked(bool checked);
    void slot_pushButtonOk_clicked(bool checked);
    void slot_lineEditDepartment_textChanged(QString arg1);
    void slot_retranslate();

private:
    QLabel *labelHospital;
    QLabel *labelDepartment;
    QLineEdit *lineEditHospital;
    QLineEdit *lineEditDepartment;
    QPushButton *pushButtonCancel;
    QPushButton *pushButtonOk;
};
