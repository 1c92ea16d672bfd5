#pragma once

#include <QString>
#include <QWidget>

class PatientInfoDialog;
class QLabel;
class QPushButton;

// Page 1 of the main window until the examination form exists: it shows the
// opened patient's data read-only and a button back to the home form, and
// offers the operations the main window calls on the examination form.
class DiagnosticFormPlaceholder : public QWidget
{
    Q_OBJECT
public:
    explicit DiagnosticFormPlaceholder(QWidget *parent = nullptr);

    // Loads the patient with this uuid and makes him the hub's current
    // patient. Returns the patient header, or "" when he was not found.
    QString openPatient(const QString &uuid);
    void activateCamera() {}
    void deactivateCamera() {}
    void setFullScreen(bool on) { fullScreen_ = on; }
    // Builds the header again in the current name order.
    void updatePatientLabel();

    QString header() const;

signals:
    void sig_showMainForm();

private slots:
    void slot_retranslate();

private:
    bool fullScreen_ = false;
    bool loaded_ = false;
    QPushButton *pushButtonBack;
    QLabel *labelPatient;
    PatientInfoDialog *patientInfo;
};
