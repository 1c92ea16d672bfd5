#pragma once

#include "dicom/networkjob.h"
#include "dicom/pacsendpoint.h"

#include <QWidget>

class QLabel;
class QLineEdit;
class QPushButton;

// The body of the PACS settings dialog: the endpoint fields, the connection
// test with its result line, the worklist endpoint (it shares our AE title)
// with its own test, and OK / Cancel. A test (C-ECHO) runs on a thread of its
// own: meanwhile its line says so, its button is off, and the rest of the
// dialog stays usable. Cancel or closing the dialog ends the tests at once;
// their answers are dropped.
class PACSWidget : public QWidget
{
    Q_OBJECT
public:
    explicit PACSWidget(QWidget *parent = nullptr);

    // Fills the fields from the settings file.
    void load();

    // How long the connection tests wait for their peers (PacsEndpoint's
    // time limits; the endpoint's defaults unless set here).
    void setTimeouts(int associationSeconds, int answerSeconds);

signals:
    void closed();

public slots:
    void on_pushButtonTest_clicked();
    void on_pushButtonCancel_clicked();
    void on_pushButtonOK_clicked();
    void on_pushButtonWorklistTest_clicked();

protected:
    void hideEvent(QHideEvent *event) override;

private:
    // Starts a C-ECHO to endpoint; label shows the answer when it comes.
    void startEcho(NetworkJob &job, QPushButton *button, QLabel *label,
                   const PacsEndpoint &endpoint);
    // Ends the running tests: their lines are cleared, their answers dropped.
    void cancelEchoes();
    // The port field's number when it lies in 1..65534; otherwise moves the
    // keyboard focus to the field and returns 0.
    int checkedPort();
    // The same for the worklist port; 0 when the field is not valid.
    int checkedWorklistPort();

    QLabel *labelOurAE;
    QLineEdit *lineEditOurAE;
    QLabel *labelStation;
    QLineEdit *lineEditStation;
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

    // The time limits every test's endpoint gets.
    int associationTimeout_ = PacsEndpoint().associationTimeout;
    int answerTimeout_ = PacsEndpoint().answerTimeout;
    // The running tests of the store and of the worklist endpoint.
    NetworkJob storeEcho_;
    NetworkJob worklistEcho_;
};
