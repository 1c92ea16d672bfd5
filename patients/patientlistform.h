#pragma once

#include "patients/patient.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVector>
#include <QWidget>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;

// The list of stored patients with the search fields above it: every change
// of a field searches again. "Open" announces the chosen patient, "Delete"
// removes him with all his photo and video files.
class PatientListForm : public QWidget
{
    Q_OBJECT
public:
    explicit PatientListForm(QWidget *parent = nullptr);

    // Rebuilds the table from the database with the current filters. The
    // result arrives on a later turn of the event loop.
    void search();

signals:
    void openPatient(QString sPatientID);

private slots:
    void on_pushButtonOpen_clicked();
    void on_pushButtonDel_clicked();
    void on_lineEditIDNumber_textChanged(QString str);
    void on_lineEditName_textChanged(QString str);
    void on_comboBoxGender_currentIndexChanged(int index);
    void on_dateEditBirthday_dateChanged(QDate date);
    void on_dateEditExamDate_dateChanged(QDate date);
    void on_tableWidgetPatientInfo_cellClicked(int row, int column);
    void on_tableWidgetPatientInfo_cellDoubleClicked(int row, int column);
    void slot_retranslate();
    void on_checkBoxBirthday_clicked();
    void on_checkBoxDateExam_clicked();

private:
    void setupUi();
    void retranslateUi();
    void setHeaderLabels();
    // Shows the listed names in the order the hub asks for now.
    void reorderNames();
    // Deletes the photo and video files of a patient (with the videos'
    // thumbnails); false when his record list could not be read.
    bool deleteRecordFiles(const QString &uuid);
    // Gives the rows on screen (and a few around them) their cells and takes
    // the cells of rows that left the screen: the table holds one row per
    // listed patient, but cells only where they can be seen.
    void fillVisibleRows();
    void putRow(int row);
    // Shows the order of the patients search number search found, with no
    // row read yet.
    void listOrder(int search, const PatientFilter &filter, const QStringList &uuids);
    // Takes what a search gave of the listed patients in rows from..to;
    // with requested, the rows of those uuids count as read even when the
    // result lacks them (they were deleted meanwhile).
    void takeSummaries(const QList<PatientSummary> &patients, int from, int to,
                       const QStringList *requested);
    bool eventFilter(QObject *watched, QEvent *event) override;

    QWidget *widgetSearch;
    QLabel *labelListPatient;
    QLabel *labelIDNumber;
    QLineEdit *lineEditIDNumber;
    QLabel *labelName;
    QLineEdit *lineEditName;
    QLabel *labelGender;
    QComboBox *comboBoxGender;
    QCheckBox *checkBoxBirthday;
    QDateEdit *dateEditBirthday;
    QCheckBox *checkBoxDateExam;
    QDateEdit *dateEditExamDate;
    QWidget *widgetPatientList;
    QLabel *labelListPatient_2;
    QTableWidget *tableWidgetPatientInfo;
    QPushButton *pushButtonDel;
    QPushButton *pushButtonOpen;

    // One listed patient: his uuid at once, the rest once it was read.
    struct Row
    {
        PatientSummary summary;
        bool read = false;
    };
    // The patients of the last search in table order, one per table row,
    // with the filter that found them.
    QVector<Row> listed_;
    PatientFilter listedFilter_;
    // Counts the searches; a result that belongs to an older list than the
    // one shown is dropped.
    int searches_ = 0;
    int listedSearch_ = 0;
    // A read of the rows in view is on its way (the first rows of a search
    // come with the search).
    bool reading_ = false;
    // The rows that have cells now, first to last; empty when first_ > last_.
    int first_ = 0;
    int last_ = -1;
};
