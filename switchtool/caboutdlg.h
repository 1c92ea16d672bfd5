#pragma once

#include <QDialog>

// The About box: caption, program icon, the program line and "OK".
class CAboutDlg : public QDialog
{
    Q_OBJECT
public:
    explicit CAboutDlg(QWidget *parent = nullptr);
};
