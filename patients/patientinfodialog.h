#pragma once

#include "patients/patient.h"

#include <QDialog>
#include <QString>

class BirthdayEdit;
class QComboBox;
class QFrame;
class QGridLayout;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QToolButton;
class QVBoxLayout;
class QWidget;

// The form of a patient's personal data. As a frameless modal dialog it
// registers a new patient ("OK" inserts a row into table user); embedded in
// the examination form (modify mode) it shows the opened patient read-only
// and stores changes with "Modify". Gender and date of birth start unanswered
// (gender "Unknown", no date): the date must be given or marked unknown
// before anything is stored. An ID number that another patient has is shown
// with its holders first: the user opens one of them instead, or stores a
// second person under it on purpose (logged).
class PatientInfoDialog : public QDialog
{
    Q_OBJECT
public:
    explicit PatientInfoDialog(QWidget *parent = nullptr, bool modify = false);

    // Modify mode hides the title bar, "OK" and "Cancel" and shows "Modify";
    // otherwise the opposite.
    void setModifyMode(bool modify);
    // Disables (true) or enables (false) the nine inputs.
    void setReadOnly(bool readOnly);
    // Empties the texts and the date of birth; gender "Unknown".
    void clear();
    // Shows the stored patient with this uuid read-only, ending an edit in
    // progress; false when he could not be loaded (the fields then stay
    // cleared).
    bool setPatient(const QString &uuid);
    // Shows patient (as read from the store) read-only, ending an edit in
    // progress, without asking the store again. A patient without uuid
    // (nobody) shows cleared fields that cannot be modified.
    void showPatient(const Patient &patient);
    // The patient as last shown or stored: what "Cancel" goes back to.
    const Patient &storedPatient() const { return stored_; }

    // The patient stored by "OK", or the one the user chose to open
    // instead (an accepted dialog); empty otherwise.
    QString uuid() const { return uuid_; }

    // What the fields show, stored or not.
    QString idNumber() const;
    QString firstName() const;
    QString lastName() const;
    int genderIndex() const;
    // "yyyy-MM-dd", empty when unknown or not given.
    QString birthdayText() const;
    // Whole years from the birthday to today; -1 when unknown, negative or
    // above 149.
    int age() const;
    QString displayName() const;
    QString address() const;

    // Embedded, the form never hides: Escape ends an edit like "Cancel".
    void reject() override;

signals:
    void patientUpdated();
    // Modify mode: the user chose to open this other patient (who has the
    // ID number just typed) instead of storing the edit.
    void openPatientRequested(const QString &uuid);

private slots:
    void on_toolButtonClose_clicked();
    void on_pushButtonCancel_clicked();
    void on_pushButtonOK_clicked();
    void on_pushButtonModify_clicked();
    void slot_retranslate();

private:
    void setupUi();
    void applyIndustrialLayout();
    // What keeps the entries from being stored (and the focus put on it);
    // empty when they can be stored.
    QString problem();
    // Looks for other patients with the entered ID number (when it is not
    // the one stored already) and goes on with store() unless the user opens
    // one of them or cancels.
    void checkIdNumberThenStore(const Patient &patient);
    // Inserts (new patient) or updates (modify mode) patient.
    void store(const Patient &patient);
    // The edit ends: back to what is stored.
    void endEdit();
    // Shows patient's stored values in the inputs.
    void fill(const Patient &patient);
    // The patient as the inputs show him, without a uuid.
    Patient enteredPatient() const;
    // Tells the user, with the driver's reason, that the patient was not stored.
    void showStoreFailure(const QString &reason);

    QString uuid_;
    Patient stored_;
    // An ID check or an insert was posted and its outcome has not arrived.
    bool busy_ = false;
    // Counts what is shown: an ID check answered after the form moved on to
    // another patient (or another edit) is dropped.
    quint64 shown_ = 0;

    QVBoxLayout *verticalLayout;
    QWidget *widgetTitle;
    QHBoxLayout *horizontalLayoutTitle;
    QLabel *labelTitle;
    QToolButton *toolButtonClose;
    QFrame *framePatientInfo;
    QGridLayout *gridLayoutInfo;
    QLabel *labelIDNumber;
    QLineEdit *lineEditIDNumber;
    QLabel *labelFirstName;
    QLineEdit *lineEditFirstName;
    QLabel *labelLastName;
    QLineEdit *lineEditLastName;
    QLabel *labelGender;
    QComboBox *comboBoxGender;
    QLabel *labelBirthday;
    BirthdayEdit *birthdayEdit;
    QLabel *labelCountry;
    QLineEdit *lineEditCountry;
    QLabel *labelArea;
    QLineEdit *lineEditArea;
    QLabel *labelStreet;
    QLineEdit *lineEditStreet;
    QLabel *labelRemark;
    QPlainTextEdit *plainTextEditRemark;
    QHBoxLayout *horizontalLayoutButtons;
    QPushButton *pushButtonCancel;
    QPushButton *pushButtonOK;
    QPushButton *pushButtonModify;
};
