#pragma once

// Helpers shared by the patient form tests: answering the modal message
// boxes, and (from the database kit) waiting for the database and rows
// written straight into it.

#include "patients/patientchoicedialog.h"
#include "shell/zmessagebox.h"
#include "tests/patients/patientsdbkit.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QStringList>
#include <QTableWidget>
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

// Answers the patient choices that open from now on, one answer each
// (the object name of the button to press: "pushButtonOpenChosen",
// "pushButtonAlternative" or "pushButtonCancel"; with "pushButtonOpenChosen"
// the row of the patient with the uuid of chosenUuid is picked first), and
// records each message and the ID numbers and uuids it listed.
class ChoiceAnswerer : public QObject
{
public:
    explicit ChoiceAnswerer(QStringList buttons, QString chosenUuid = QString())
        : buttons_(std::move(buttons)), chosenUuid_(std::move(chosenUuid))
    {
        timer_.setInterval(20);
        QObject::connect(&timer_, &QTimer::timeout, this, [this]() { poll(); });
        timer_.start();
    }

    QStringList messages;
    QList<QStringList> listedIds;

private:
    void poll()
    {
        auto *dialog = qobject_cast<PatientChoiceDialog *>(QApplication::activeModalWidget());
        if (!dialog || dialog == last_ || !dialog->isVisible())
            return;
        last_ = dialog;
        messages << dialog->findChild<QLabel *>(QStringLiteral("labelMessage"))->text();
        auto *table = dialog->findChild<QTableWidget *>(QStringLiteral("tableWidgetPatients"));
        QStringList ids;
        for (int row = 0; row < table->rowCount(); ++row)
            ids << table->item(row, 0)->text();
        listedIds << ids;
        const QString button =
            buttons_.isEmpty() ? QStringLiteral("pushButtonCancel") : buttons_.takeFirst();
        QTimer::singleShot(0, dialog, [dialog, table, button, this]() {
            if (button == QLatin1String("pushButtonOpenChosen") && !chosenUuid_.isEmpty()) {
                for (int row = 0; row < table->rowCount(); ++row) {
                    table->selectRow(row);
                    table->setCurrentCell(row, 0);
                    if (rowUuid(dialog, row) == chosenUuid_)
                        break;
                }
            }
            dialog->findChild<QPushButton *>(button)->click();
        });
    }

    static QString rowUuid(PatientChoiceDialog *dialog, int row)
    {
        return dialog->patients().value(row).uuid;
    }

    QStringList buttons_;
    QString chosenUuid_;
    QTimer timer_;
    QPointer<QWidget> last_;
};

} // namespace PatientsTestKit
