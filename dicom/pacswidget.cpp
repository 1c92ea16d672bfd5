/*
 * Builds the PACS settings form, moves its values between the fields and Settings, and tests the
 * two endpoints with a C-ECHO. load() fills the fields, and OK writes them back once the ports
 * have passed their checks. Each test button collects an endpoint from its fields and hands it to
 * startEcho(), which runs the echo in a NetworkJob and shows the answer back on the GUI thread.
 * Store and worklist have a job, button and result line each, so both tests can run side by side.
 * cancelEchoes() stops them when the form is cancelled or hidden.
 */
#include "dicom/pacswidget.h"

#include "core/settings.h"
#include "dicom/worklist.h"
#include "dicom/zdicom.h"
#include "shell/dialogbuttonrow.h"

#include <QGridLayout>
#include <QHideEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSysInfo>
#include <QVBoxLayout>

#include <memory>

PACSWidget::PACSWidget(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("PACSWidget"));
    auto *layout = new QVBoxLayout(this);
    auto *grid = new QGridLayout;
    grid->setHorizontalSpacing(12);
    grid->setVerticalSpacing(12);

    // Creates one label and edit pair, stores them through the references to the member pointers,
    // and appends them as a new grid row. The text reaches tr() as a variable, so callers wrap it
    // in QT_TR_NOOP to let the translation tools find it.
    auto field = [this, &grid](QLabel *&label, const char *labelName, QLineEdit *&edit,
                               const char *editName, const char *text) {
        const int row = grid->rowCount();
        label = new QLabel(tr(text), this);
        label->setObjectName(QLatin1String(labelName));
        edit = new QLineEdit(this);
        edit->setObjectName(QLatin1String(editName));
        label->setBuddy(edit);
        grid->addWidget(label, row, 0);
        grid->addWidget(edit, row, 1);
    };
    field(labelOurAE, "labelOurAE", lineEditOurAE, "lineEditOurAE", QT_TR_NOOP("SCU AE:"));
    // The name every object gives this station; empty: the host name.
    field(labelStation, "labelStation", lineEditStation, "lineEditStation",
          QT_TR_NOOP("Station Name:"));
    // Typed names stop at 16 characters, and the host name shown as placeholder is cut to the same
    // length.
    lineEditStation->setMaxLength(16);
    lineEditStation->setPlaceholderText(QSysInfo::machineHostName().left(16));
    field(labelAE, "labelAE", lineEditAE, "lineEditAE", QT_TR_NOOP("SCP AE:"));
    field(labelHost, "labelHost", lineEditHost, "lineEditHost", QT_TR_NOOP("SCP Host:"));
    field(labelPort, "labelPort", lineEditPort, "lineEditPort", QT_TR_NOOP("SCP Port:"));

    // One grid for the store's and the worklist's fields, so that their
    // labels and fields line up; each test button sits below its fields.
    pushButtonTest = new QPushButton(tr("Connection Test"), this);
    pushButtonTest->setObjectName(QStringLiteral("pushButtonTest"));
    labelTip = new QLabel(this);
    labelTip->setObjectName(QStringLiteral("labelTip"));
    labelTip->setWordWrap(true);
    // The peer's errors as they come, never read as markup.
    labelTip->setTextFormat(Qt::PlainText);
    // Read again here because each field() call has added a row; the button and its result line go
    // below the last one.
    int row = grid->rowCount();
    grid->addWidget(pushButtonTest, row, 0);
    grid->addWidget(labelTip, row, 1);

    field(labelWorklistHost, "labelWorklistHost", lineEditWorklistHost, "lineEditWorklistHost",
          QT_TR_NOOP("Worklist Host:"));
    field(labelWorklistPort, "labelWorklistPort", lineEditWorklistPort, "lineEditWorklistPort",
          QT_TR_NOOP("Worklist Port:"));
    field(labelWorklistAE, "labelWorklistAE", lineEditWorklistAE, "lineEditWorklistAE",
          QT_TR_NOOP("Worklist AE:"));
    pushButtonWorklistTest = new QPushButton(tr("Test"), this);
    pushButtonWorklistTest->setObjectName(QStringLiteral("pushButtonWorklistTest"));
    labelWorklistTip = new QLabel(this);
    labelWorklistTip->setObjectName(QStringLiteral("labelWorklistTip"));
    labelWorklistTip->setWordWrap(true);
    labelWorklistTip->setTextFormat(Qt::PlainText);
    row = grid->rowCount();
    grid->addWidget(pushButtonWorklistTest, row, 0);
    grid->addWidget(labelWorklistTip, row, 1);
    layout->addLayout(grid);
    layout->addStretch(1);

    // Cancel before OK, as in the other settings dialogs.
    const DialogButtonRow buttons(this);
    pushButtonOK = buttons.ok;
    pushButtonOK->setText(tr("OK"));
    pushButtonOK->setObjectName(QStringLiteral("pushButtonOK"));
    pushButtonCancel = buttons.cancel;
    pushButtonCancel->setText(tr("Cancel"));
    pushButtonCancel->setObjectName(QStringLiteral("pushButtonCancel"));
    layout->addLayout(buttons.layout);

    // Connects the on_<objectName>_clicked slots by the names of the child widgets. It has to come
    // after the buttons exist and are named, and renaming a button or its slot breaks the
    // connection without a compile error.
    QMetaObject::connectSlotsByName(this);
}

void PACSWidget::load()
{
    const Settings settings;
    lineEditHost->setText(settings.value(QStringLiteral("pacs.host"), QString()));
    lineEditPort->setText(settings.value(QStringLiteral("pacs.port"), QString()));
    lineEditAE->setText(settings.value(QStringLiteral("pacs.aet"), QString()));
    lineEditOurAE->setText(settings.value(QStringLiteral("pacs.ourae"), QString()));
    lineEditStation->setText(settings.value(QStringLiteral("pacs.station"), QString()));
    lineEditWorklistHost->setText(settings.value(QLatin1String(WorklistKeys::host), QString()));
    lineEditWorklistPort->setText(settings.value(QLatin1String(WorklistKeys::port), QString()));
    lineEditWorklistAE->setText(settings.value(QLatin1String(WorklistKeys::aet), QString()));
}

int PACSWidget::checkedPort()
{
    bool ok = false;
    // An empty field or a text such as "104a" clears ok. Since 0 lies outside the accepted range,
    // callers can take it as the failure value.
    const int port = lineEditPort->text().simplified().toInt(&ok, 10);
    if (!ok || port < 1 || port > 65534) {
        lineEditPort->setFocus();
        return 0;
    }
    return port;
}

int PACSWidget::checkedWorklistPort()
{
    bool ok = false;
    const int port = lineEditWorklistPort->text().simplified().toInt(&ok, 10);
    if (!ok || port < 1 || port > 65534) {
        lineEditWorklistPort->setFocus();
        return 0;
    }
    return port;
}

void PACSWidget::on_pushButtonWorklistTest_clicked()
{
    // The button is disabled during a test, but the slot is public and can be called directly;
    // NetworkJob::start() would cancel the test in progress.
    if (worklistEcho_.isRunning())
        return;
    const int port = checkedWorklistPort();
    if (port == 0)
        return;
    PacsEndpoint endpoint;
    endpoint.host = lineEditWorklistHost->text().trimmed();
    endpoint.port = port;
    endpoint.aet = lineEditWorklistAE->text().trimmed();
    endpoint.ourae = lineEditOurAE->text().trimmed();
    startEcho(worklistEcho_, pushButtonWorklistTest, labelWorklistTip, endpoint);
}

void PACSWidget::on_pushButtonTest_clicked()
{
    if (storeEcho_.isRunning())
        return;
    const int port = checkedPort();
    if (port == 0)
        return;
    // The endpoint comes from the fields, not from Settings, so values can be tried before they
    // are saved.
    PacsEndpoint endpoint;
    endpoint.host = lineEditHost->text();
    endpoint.port = port;
    endpoint.aet = lineEditAE->text();
    endpoint.ourae = lineEditOurAE->text();
    startEcho(storeEcho_, pushButtonTest, labelTip, endpoint);
}

void PACSWidget::setTimeouts(int associationSeconds, int answerSeconds)
{
    // Applies to tests started from now on; a running one works with its own copy of the endpoint.
    associationTimeout_ = associationSeconds;
    answerTimeout_ = answerSeconds;
}

void PACSWidget::startEcho(NetworkJob &job, QPushButton *button, QLabel *label,
                           const PacsEndpoint &target)
{
    // Copied so that the time limits can be set; the work below captures this copy by value.
    PacsEndpoint endpoint = target;
    endpoint.associationTimeout = associationTimeout_;
    endpoint.answerTimeout = answerTimeout_;
    label->setText(tr("Testing…"));
    button->setEnabled(false);
    // Shared by the worker, which fills it, and the done function, which reads it after the work
    // has returned. The work captures no widget, so it may go on after a cancel even when this
    // form is gone.
    auto result = std::make_shared<EchoResult>();
    job.start(
        this,
        [result, endpoint](const std::atomic<bool> *cancel) {
            *result = ZDicom::sendEcho(endpoint, cancel);
        },
        [button, label, result] {
            // A cancelled job does not get here; cancelEchoes() restores the button in that case.
            button->setEnabled(true);
            if (result->ok)
                label->setText(tr("Send echo dimse successfully"));
            else
                label->setText(result->error.isEmpty() ? tr("Failed") : result->error);
        });
}

void PACSWidget::cancelEchoes()
{
    // Ties each job to the button and result line it controls, so that both tests are reset by the
    // same loop.
    const struct
    {
        NetworkJob &job;
        QPushButton *button;
        QLabel *label;
    } tests[] = {{storeEcho_, pushButtonTest, labelTip},
                 {worklistEcho_, pushButtonWorklistTest, labelWorklistTip}};
    for (const auto &test : tests) {
        // An idle test is passed over, which keeps the result of a finished one on display.
        if (!test.job.isRunning())
            continue;
        // After cancel() the done function no longer runs, so the line and the button must be
        // reset here.
        test.job.cancel();
        test.label->clear();
        test.button->setEnabled(true);
    }
}

void PACSWidget::hideEvent(QHideEvent *event)
{
    // The dialog was closed (Cancel, OK, Escape, its close button); a hide
    // by the window system (minimised) leaves the tests running.
    if (!event->spontaneous())
        cancelEchoes();
    QWidget::hideEvent(event);
}

void PACSWidget::on_pushButtonCancel_clicked()
{
    // Stops the tests before anyone hears of the closing; if the form is then hidden, hideEvent()
    // finds nothing left to cancel.
    cancelEchoes();
    emit closed();
}

void PACSWidget::on_pushButtonOK_clicked()
{
    // Both port checks come before the first setValue(), so a refused port leaves the saved
    // settings as they were and the form open, with the focus on the field concerned.
    if (checkedPort() == 0)
        return;
    // The worklist is optional: its port is checked only with a host.
    const bool worklist = !lineEditWorklistHost->text().trimmed().isEmpty();
    if (worklist && checkedWorklistPort() == 0)
        return;
    Settings settings;
    settings.setValue(QStringLiteral("pacs.host"), lineEditHost->text().trimmed());
    settings.setValue(QStringLiteral("pacs.port"), lineEditPort->text().simplified());
    settings.setValue(QStringLiteral("pacs.aet"), lineEditAE->text().trimmed());
    settings.setValue(QStringLiteral("pacs.ourae"), lineEditOurAE->text().trimmed());
    settings.setValue(QStringLiteral("pacs.station"), lineEditStation->text().trimmed());
    settings.setValue(QLatin1String(WorklistKeys::host), lineEditWorklistHost->text().trimmed());
    // Without a host the port was not checked, so an empty value is saved in place of whatever the
    // field holds.
    settings.setValue(QLatin1String(WorklistKeys::port),
                      worklist ? lineEditWorklistPort->text().simplified() : QString());
    settings.setValue(QLatin1String(WorklistKeys::aet), lineEditWorklistAE->text().trimmed());
    emit closed();
}
