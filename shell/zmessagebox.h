#pragma once

#include "shell/messageboxbase.h"

class QLabel;
class QPushButton;

// The message box of the whole program: a text with one "OK" button, or the
// two buttons "Yes" and "No". Callers pass translated title and text.
class ZMessageBox : public MessageBoxBase
{
    Q_OBJECT
public:
    explicit ZMessageBox(QWidget *parent = nullptr);

    // A modal box with "OK".
    static void information(QWidget *parent, const QString &title, const QString &text);
    // A modal box with "Yes" and "No": true exactly for "Yes" (closing is "No").
    static bool question(QWidget *parent, const QString &title, const QString &text);

    // The same set-ups for a long-lived box that the caller shows without blocking.
    void setInformation(const QString &title, const QString &text);
    void setQuestion(const QString &title, const QString &text);

    QString text() const;

protected:
    // A language change gives the buttons their texts in the new language:
    // the main window keeps two boxes for its whole life.
    void changeEvent(QEvent *event) override;

private:
    void retranslateButtons();

    QLabel *label;
    QPushButton *buttonOK;
    QPushButton *buttonYes;
    QPushButton *buttonNo;
};
