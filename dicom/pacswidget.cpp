#include "dicom/pacswidget.h"

#include "core/settings.h"
#include "dicom/zdicom.h"

#include <QApplication>
#include <QCursor>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

PACSWidget::PACSWidget(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("PACSWidget"));
    auto *layout = new QVBoxLayout(this);
    auto *grid = new QGridLayout;
    grid->setHorizontalSpacing(12);
    grid->setVerticalSpacing(12);

    auto field = [this, grid](QLabel *&label, const char *labelName, QLineEdit *&edit,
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
    field(labelAE, "labelAE", lineEditAE, "lineEditAE", QT_TR_NOOP("SCP AE:"));
    field(labelHost, "labelHost", lineEditHost, "lineEditHost", QT_TR_NOOP("SCP Host:"));
    field(labelPort, "labelPort", lineEditPort, "lineEditPort", QT_TR_NOOP("SCP Port:"));
    layout->addLayout(grid);

    auto *testRow = new QHBoxLayout;
    pushButtonTest = new QPushButton(tr("Connection Test"), this);
    pushButtonTest->setObjectName(QStringLiteral("pushButtonTest"));
    labelTip = new QLabel(this);
    labelTip->setObjectName(QStringLiteral("labelTip"));
    labelTip->setWordWrap(true);
    testRow->addWidget(pushButtonTest);
    testRow->addWidget(labelTip, 1);
    layout->addLayout(testRow);
    layout->addStretch(1);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    pushButtonOK = new QPushButton(tr("OK"), this);
    pushButtonOK->setObjectName(QStringLiteral("pushButtonOK"));
    pushButtonCancel = new QPushButton(tr("Cancel"), this);
    pushButtonCancel->setObjectName(QStringLiteral("pushButtonCancel"));
    buttons->addWidget(pushButtonOK);
    buttons->addWidget(pushButtonCancel);
    layout->addLayout(buttons);

    QMetaObject::connectSlotsByName(this);
}

void PACSWidget::load()
{
    const Settings settings;
    lineEditHost->setText(settings.value(QStringLiteral("pacs.host"), QString()));
    lineEditPort->setText(settings.value(QStringLiteral("pacs.port"), QString()));
    lineEditAE->setText(settings.value(QStringLiteral("pacs.aet"), QString()));
    lineEditOurAE->setText(settings.value(QStringLiteral("pacs.ourae"), QString()));
}

int PACSWidget::checkedPort()
{
    bool ok = false;
    const int port = lineEditPort->text().simplified().toInt(&ok, 10);
    if (!ok || port < 1 || port > 65534) {
        lineEditPort->setFocus();
        return 0;
    }
    return port;
}

void PACSWidget::on_pushButtonTest_clicked()
{
    const int port = checkedPort();
    if (port == 0)
        return;
    PacsEndpoint endpoint;
    endpoint.host = lineEditHost->text();
    endpoint.port = port;
    endpoint.aet = lineEditAE->text();
    endpoint.ourae = lineEditOurAE->text();

    labelTip->setText(QStringLiteral("echo ..."));
    QApplication::setOverrideCursor(QCursor(Qt::BusyCursor));
    QApplication::processEvents();
    const bool ok = ZDicom::echo(endpoint);
    QApplication::restoreOverrideCursor();

    if (ok) {
        labelTip->setText(tr("Send echo dimse successfully"));
    } else {
        const QString error = ZDicom::lastError();
        labelTip->setText(error.isEmpty() ? tr("Failed") : error);
    }
}

void PACSWidget::on_pushButtonCancel_clicked()
{
    emit closed();
}

void PACSWidget::on_pushButtonOK_clicked()
{
    if (checkedPort() == 0)
        return;
    Settings settings;
    settings.setValue(QStringLiteral("pacs.host"), lineEditHost->text().trimmed());
    settings.setValue(QStringLiteral("pacs.port"), lineEditPort->text().simplified());
    settings.setValue(QStringLiteral("pacs.aet"), lineEditAE->text().trimmed());
    settings.setValue(QStringLiteral("pacs.ourae"), lineEditOurAE->text().trimmed());
    emit closed();
}
