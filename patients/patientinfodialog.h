#pragma once

#include "patients/patient.h"

#include <QDialog>
#include <QPoint>
#include <QString>

class QComboBox;
class QDateEdit;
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
// and stores changes with "Modify".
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
    // Empties the texts; gender "Male", birthday 1 January 2019.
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

    QString uuid() const { return uuid_; }

    // What the fields show, stored or not.
    QString idNumber() const;
    QString firstName() const;
    QString lastName() const;
    int genderIndex() const;
    QString birthdayText() const;
    // Whole years from the birthday to today; -1 when negative or above 149.
    int age() const;
    QString displayName() const;
    QString address() const;

signals:
    void patientUpdated();

private slots:
    void on_toolButtonClose_clicked();
    void on_pushButtonCancel_clicked();
    void on_pushButtonOK_clicked();
    void on_pushButtonModify_clicked();
    void slot_retranslate();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void setupUi();
    void applyIndustrialLayout();
    bool validate();
    // Shows patient's stored values in the inputs.
    void fill(const Patient &patient);
    // The patient as the inputs show him, without a uuid.
    Patient enteredPatient() const;
    // Tells the user, with the driver's reason, that the patient was not stored.
    void showStoreFailure(const QString &reason);

    QString uuid_;
    Patient stored_;
    // An insert was posted and its outcome has not arrived yet.
    bool inserting_ = false;
    bool dragEnabled_ = true;
    bool dragging_ = false;
    QPoint lastGlobalPos_;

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
    QDateEdit *dateEditBirthday;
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
