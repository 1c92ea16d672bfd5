#pragma once

#include "dicom/networkjob.h"
#include "dicom/worklist.h"
#include "shell/messageboxbase.h"

#include <memory>

class QCheckBox;
class QDateEdit;
class QLabel;
class QPushButton;
class QTableWidget;

// The hospital's worklist: the scheduled endoscopy steps of a day (today
// unless another day is picked), optionally only those of this station. The
// query runs on a thread of its own; the window stays usable, the query can
// be cancelled and ends with a message when the server does not answer.
// Choosing an item (double click or "Open") accepts the dialog; an item
// whose patient has no readable name is marked in the list and is taken
// only when the user confirms it.
class WorklistDialog : public MessageBoxBase
{
    Q_OBJECT
public:
    explicit WorklistDialog(QWidget *parent = nullptr);

    // True when a worklist server is set in the settings (a host).
    static bool isConfigured();
    // The worklist endpoint of the settings, with our AE title ("ORVEX"
    // when none is set).
    static PacsEndpoint endpointFromSettings();

    // How long a query may take (30 seconds unless changed).
    void setTimeoutSeconds(int seconds) { timeoutSeconds_ = seconds; }

    // The item chosen when the dialog was accepted.
    WorklistItem chosenItem() const { return chosen_; }
    // The items of the last query, in the table's order.
    QList<WorklistItem> items() const { return items_; }
    bool isQuerying() const { return query_.isRunning(); }
    // What the name column shows for a patient without a readable name.
    static QString noReadableName();

public slots:
    // Starts a query for the picked day (a running one is cancelled first).
    void startQuery();
    void cancelQuery();

signals:
    // The query ended (with items, an error or cancelled).
    void queryFinished();

private:
    // The requested procedure's column, which takes the width the others leave.
    static constexpr int ProcedureColumn = 5;
    struct Run;
    void finish(const Run &run);
    void take();

    QDateEdit *dateEdit;
    QCheckBox *checkBoxStation;
    QPushButton *pushButtonQuery;
    QPushButton *pushButtonStop;
    QTableWidget *tableWidgetItems;
    QLabel *labelStatus;
    QPushButton *pushButtonOpen;
    QPushButton *pushButtonClose;

    int timeoutSeconds_ = 30;
    // The running query; the dialog's end cancels it.
    NetworkJob query_;
    QList<WorklistItem> items_;
    WorklistItem chosen_;
};
