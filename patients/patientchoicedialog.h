#pragma once

#include "patients/patient.h"
#include "shell/messageboxbase.h"

#include <QList>

class QLabel;
class QPushButton;
class QTableWidget;

// Asks the user which of several stored patients is meant: a message, the
// patients (ID, name, date of birth, gender) and three ways out: open the
// chosen patient, the other action the caller names (register a new
// patient, store anyway), or cancel. Patient texts are shown as plain text.
class PatientChoiceDialog : public MessageBoxBase
{
    Q_OBJECT
public:
    enum Choice
    {
        Cancelled,
        OpenChosen,
        Alternative
    };

    // Without alternativeText the dialog offers only to open or cancel.
    PatientChoiceDialog(QWidget *parent, const QString &title, const QString &message,
                        const QList<Patient> &patients, const QString &openText,
                        const QString &alternativeText = QString());

    // The patients listed, row by row.
    const QList<Patient> &patients() const { return patients_; }
    Choice choice() const { return choice_; }
    // The patient chosen when the choice is OpenChosen.
    Patient chosen() const { return chosen_; }

private:
    void finish(Choice choice);

    QList<Patient> patients_;
    Choice choice_ = Cancelled;
    Patient chosen_;

    QLabel *labelMessage;
    QTableWidget *tableWidgetPatients;
    QPushButton *pushButtonOpenChosen;
    QPushButton *pushButtonAlternative;
    QPushButton *pushButtonCancel;
};
