/*
 * Builds a box with a text line, a progress bar and a Cancel button, and words the text from the
 * file number, the total and whether the user has cancelled. setFile moves the bar and cancelSend
 * latches the cancel; both then rebuild the text. The box stops nothing itself: it emits
 * cancelRequested and leaves the rest to its listener. outcomeText uses none of that state, just
 * its arguments.
 */
#include "exam/sendprogressdialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSpacerItem>
#include <QStringList>
#include <QVBoxLayout>

SendProgressDialog::SendProgressDialog(QWidget *parent) : MessageBoxBase(parent)
{
    setObjectName(QStringLiteral("SendProgressDialog"));
    setModal(true);
    setTitle(tr("C-Store"));

    QWidget *contents = contentsWidget();
    auto *layout = new QVBoxLayout(contents);
    layout->setContentsMargins(40, 40, 40, 40);
    layout->setSpacing(20);
    layout->addItem(new QSpacerItem(20, 20, QSizePolicy::Minimum, QSizePolicy::Expanding));

    labelSendProgress = new QLabel(contents);
    labelSendProgress->setObjectName(QStringLiteral("labelSendProgress"));
    labelSendProgress->setAlignment(Qt::AlignCenter);
    labelSendProgress->setWordWrap(true);
    labelSendProgress->setTextFormat(Qt::PlainText);
    layout->addWidget(labelSendProgress);

    progressBarSend = new QProgressBar(contents);
    progressBarSend->setObjectName(QStringLiteral("progressBarSend"));
    progressBarSend->setTextVisible(false);
    // A range of 0 to 0 would turn the bar into Qt's moving busy indicator, so it starts with one
    // empty step.
    progressBarSend->setRange(0, 1);
    progressBarSend->setValue(0);
    layout->addWidget(progressBarSend);

    layout->addItem(new QSpacerItem(20, 20, QSizePolicy::Minimum, QSizePolicy::Expanding));

    auto *buttons = new QHBoxLayout;
    buttons->addItem(new QSpacerItem(100, 10, QSizePolicy::Expanding, QSizePolicy::Minimum));
    pushButtonSendCancel = new QPushButton(contents);
    pushButtonSendCancel->setObjectName(QStringLiteral("pushButtonSendCancel"));
    pushButtonSendCancel->setFocusPolicy(Qt::StrongFocus);
    pushButtonSendCancel->setText(tr("Cancel"));
    buttons->addWidget(pushButtonSendCancel);
    buttons->addItem(new QSpacerItem(100, 10, QSizePolicy::Expanding, QSizePolicy::Minimum));
    layout->addLayout(buttons);

    connect(pushButtonSendCancel, &QPushButton::clicked, this, &SendProgressDialog::cancelSend);
    retranslateLabel();
}

void SendProgressDialog::setFile(int number, int total)
{
    number_ = number;
    total_ = total;
    // File 3 of 5 gives the range 0 to 5 and the value 2, so the bar is one step short of full
    // during the last file.
    progressBarSend->setRange(0, qMax(total, 1));
    // The bar shows the files finished before this one.
    progressBarSend->setValue(qBound(0, number - 1, qMax(total, 1)));
    retranslateLabel();
}

void SendProgressDialog::reject()
{
    cancelSend();
}

void SendProgressDialog::cancelSend()
{
    if (cancelled_)
        return;
    // Set before the text and the signal, so that the label gains its stopping line and a directly
    // connected slot finds isCancelled() true. Nothing resets it, so a box serves one send.
    cancelled_ = true;
    pushButtonSendCancel->setEnabled(false);
    retranslateLabel();
    emit cancelRequested();
}

void SendProgressDialog::retranslateLabel()
{
    QString text;
    if (total_ > 0)
        text = tr("Sending file %1 of %2").arg(number_).arg(total_);
    else
        text = tr("Preparing to send");
    if (cancelled_)
        text += QLatin1Char('\n') + tr("Stopping...");
    labelSendProgress->setText(text);
}

QString SendProgressDialog::outcomeText(bool ok, int stored, int total, bool cancelled,
                                        const QString &error)
{
    // Success outweighs a cancel that came too late to keep any file back.
    if (ok)
        return tr("Success to operate C-Store");
    QStringList lines{tr("Failed to operate C-Store")};
    if (cancelled)
        lines << tr("Sending was cancelled.");
    if (!error.isEmpty())
        lines << error;
    // A single file needs no count; 2 stored of 5 adds "2 of 5 files were sent."
    if (total > 1)
        lines << tr("%1 of %2 files were sent.").arg(stored).arg(total);
    return lines.join(QLatin1Char('\n'));
}
