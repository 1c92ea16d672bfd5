#pragma once

// Helpers shared by the patient form tests: answering the modal message
// boxes, and (from the database kit) waiting for the database and rows
// written straight into it.

#include "shell/zmessagebox.h"
#include "tests/patients/patientsdbkit.h"

#include <QApplication>
#include <QPushButton>
#include <QStringList>
#include <QTimer>
#include <QtTest>

namespace PatientsTestKit {

// Answers the message boxes that open from now on, one answer each (true:
// "Yes"/"OK", false: "No"), and records their titles and texts.
class BoxAnswerer : public QObject
{
public:
    explicit BoxAnswerer(QList<bool> answers) : answers_(std::move(answers))
    {
        timer_.setInterval(20);
        QObject::connect(&timer_, &QTimer::timeout, this, [this]() { poll(); });
        timer_.start();
    }

    QStringList titles;
    QStringList texts;

private:
    void poll()
    {
        auto *box = qobject_cast<ZMessageBox *>(QApplication::activeModalWidget());
        if (!box || box == last_ || !box->isVisible())
            return;
        last_ = box;
        titles << box->windowTitle();
        texts << box->text();
        const bool yes = answers_.isEmpty() ? false : answers_.takeFirst();
        auto *ok = box->findChild<QPushButton *>(QStringLiteral("msgButtonOK"));
        auto *accept = box->findChild<QPushButton *>(QStringLiteral("msgButtonYes"));
        if (ok && ok->isVisible())
            QTimer::singleShot(0, ok, &QPushButton::click);
        else if (yes && accept)
            QTimer::singleShot(0, accept, &QPushButton::click);
        else
            QTimer::singleShot(0, box, &QDialog::reject);
    }

    QList<bool> answers_;
    QTimer timer_;
    QPointer<QWidget> last_;
};

} // namespace PatientsTestKit
