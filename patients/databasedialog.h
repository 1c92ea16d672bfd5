#pragma once

#include "patients/database.h"
#include "shell/messageboxbase.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
struct DatabaseConfig;

// Setup > "Database": where the patient register lives, the SQLite file in
// the home folder (the default) or a PostgreSQL server shared by several
// rooms. "Test" connects with what is typed and says what it found; OK
// stores the settings keys and the password (in its own store, never in
// the settings file). The program uses the new database from its next start.
class DatabaseDialog : public MessageBoxBase
{
    Q_OBJECT
public:
    explicit DatabaseDialog(QWidget *parent = nullptr);

    // What the last "Test" (or a failed OK) said: the sentence, and on a
    // line of its own the server's or the system's words, when there are any.
    QString resultText() const;

private slots:
    void slot_comboBoxDriver_currentIndexChanged(int index);
    void slot_pushButtonTest_clicked(bool checked);
    void slot_pushButtonCancel_clicked(bool checked);
    void slot_pushButtonOk_clicked(bool checked);
    void slot_retranslate();

private:
    DatabaseConfig typed() const;
    void showResult(const QString &sentence, const QString &detail);
    static QString describe(const Database::ProbeResult &found);

    QComboBox *comboBoxDriver;
    QLineEdit *lineEditHost;
    QSpinBox *spinBoxPort;
    QLineEdit *lineEditName;
    QLineEdit *lineEditUser;
    QLineEdit *lineEditPassword;
    QLabel *labelResult;
    QLabel *labelDetail;
    QPushButton *pushButtonTest;
    QPushButton *pushButtonCancel;
    QPushButton *pushButtonOk;
    QList<QLabel *> labels_;
};
