#pragma once

#include <QWidget>

class QLabel;
class QLineEdit;
class QPushButton;

// The body of the PACS settings dialog: the endpoint fields, the connection
// test with its result line, the worklist endpoint (it shares our AE title)
// with its own test, and OK / Cancel.
class PACSWidget : public QWidget
{
    Q_OBJECT
public:
    explicit PACSWidget(QWidget *parent = nullptr);

    // Fills the fields from the settings file.
    void load();

signals:
    void closed();

public slots:
    void on_pushButtonTest_clicked();
    void on_pushButtonCancel_clicked();
    void on_pushButtonOK_clicked();
    void on_pushButtonWorklistTest_clicked();

private:
    // The port field's number when it lies in 1..65534; otherwise moves the
    // keyboard focus to the field and returns 0.
    int checkedPort();
    // The same for the worklist port; 0 when the field is not valid.
    int checkedWorklistPort();

    QLabel *labelOurAE;
    QLineEdit *lineEditOurAE;
    QLabel *labelAE;
    QLineEdit *lineEditAE;
    QLabel *labelHost;
    QLineEdit *lineEditHost;
    QLabel *labelPort;
    QLineEdit *lineEditPort;
    QPushButton *pushButtonTest;
    QLabel *labelTip;
    QPushButton *pushButtonOK;
    QPushButton *pushButtonCancel;
    // The worklist endpoint: empty host, no worklist.
    QLabel *labelWorklistHost;
    QLineEdit *lineEditWorklistHost;
    QLabel *labelWorklistPort;
    QLineEdit *lineEditWorklistPort;
    QLabel *labelWorklistAE;
    QLineEdit *lineEditWorklistAE;
    QPushButton *pushButtonWorklistTest;
    QLabel *labelWorklistTip;
};
