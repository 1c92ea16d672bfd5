/*
 * Declares a dialog whose result goes to the settings rather than to the caller.
 */
#pragma once

#include "shell/messageboxbase.h"

class QLabel;
class QLineEdit;
class QPushButton;

// Chooses the record root ("path"), under which snapshots and recordings are stored.
class SavePathDialog : public MessageBoxBase
{
    Q_OBJECT
public:
    explicit SavePathDialog(QWidget *parent = nullptr);

    // The message under the path field, empty while nothing is refused.
    QString errorText() const;

private slots:
    void slot_pushButtonBrowse_clicked(bool checked);
    void slot_pushButtonCancel_clicked(bool checked);
    void slot_pushButtonOk_clicked(bool checked);
    void slot_lineEdit_textChanged(QString text);
    void slot_retranslate();

private:
    void showPath(const QString &path);

    // The first three widgets are children of the contents widget, which deletes them.
    QLineEdit *lineEdit;
    QPushButton *pushButtonBrowse;
    QLabel *labelError;
    QPushButton *pushButtonCancel;
    QPushButton *pushButtonOk;
};
