#pragma once

#include "shell/messageboxbase.h"

class QLabel;
class QProgressBar;
class QPushButton;

// The modal box shown while records are sent: which file of how many is on
// its way, and "Cancel", which stops the send: the file on its way is given
// up within about a second and no further one is sent. The box stays until
// the owner closes it when the send has ended, so nothing else can be
// clicked meanwhile; closing it by its title bar or Escape cancels like the
// button.
class SendProgressDialog : public MessageBoxBase
{
    Q_OBJECT
public:
    explicit SendProgressDialog(QWidget *parent = nullptr);

    // The file with the 1-based number of total is being sent.
    void setFile(int number, int total);
    bool isCancelled() const { return cancelled_; }

    // What the user is told when a send (RecordSender::finished) has ended:
    // success, or "Failed to operate C-Store" with beneath it that the user
    // cancelled, why the last failed file was not stored, and, for several
    // files, how many of them the PACS took.
    static QString outcomeText(bool ok, int stored, int total, bool cancelled,
                               const QString &error);

signals:
    void cancelRequested();

public slots:
    // Closing goes through here: it only cancels; the owner accepts the box
    // when the send has ended.
    void reject() override;

private slots:
    void cancelSend();

private:
    void retranslateLabel();

    QLabel *labelSendProgress;
    QProgressBar *progressBarSend;
    QPushButton *pushButtonSendCancel;
    int number_ = 0;
    int total_ = 0;
    bool cancelled_ = false;
};
