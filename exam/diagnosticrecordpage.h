#pragma once

#include "dicom/dicomtag.h"

#include <QDate>
#include <QHash>
#include <QStackedWidget>
#include <QString>
#include <QStringList>

#include <functional>

class PatientInfoDialog;
class QComboBox;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QToolButton;
class QVBoxLayout;
class QWidget;
class ScrollAreaThumbnail;

// The record page of the examination form: a start page with the patient's
// photo and video counts, and a photo page and a video page, each with a
// thumbnail grid, a date filter, "Delete" and "Send". The records come from
// the patient store; the grid shows and deletes the files; sending runs on a
// worker thread behind a modal progress dialog, so the window stays alive
// while a long video travels to a slow PACS.
class DiagnosticRecordPage : public QStackedWidget
{
    Q_OBJECT
public:
    // patientInfo (may be null) is the patient editor the DICOM patient
    // attributes are read from when records are sent.
    DiagnosticRecordPage(QWidget *parent, PatientInfoDialog *patientInfo);
    ~DiagnosticRecordPage() override;

    // The first day whose records are not listed for a date filter entry
    // ("Today", "Last week", "Last month", "All": invalid, nothing left out).
    static QDate filterStart(int index, const QDate &today);

    // Reads the patient's records into the member lists and shows their
    // counts on the start page; the current page stays.
    void refreshRecords(const QString &uuid);

    // The source of "today" for the date filters (QDate::currentDate when
    // none is set); tests put a fixed day here.
    void setTodayFunction(std::function<QDate()> today);

    // The DICOM attributes sent with each of files, by file: the patient as
    // the editor shows him at this moment (nothing of him without an
    // editor), and the study, series and instance of the record, derived
    // from the patient, the day and the file name so a resend replaces the
    // object on the PACS.
    QHash<QString, DicomAttributes> recordAttributes() const;

private slots:
    void on_toolButtonPhoto_clicked();
    void on_toolButtonVideo_clicked();
    void on_toolButtonPBack_clicked();
    void on_comboBoxPDate_currentIndexChanged(int index);
    void on_toolButtonVBack_clicked();
    void on_comboBoxVDate_currentIndexChanged(int index);
    void slot_widgetThumbnailPhoto_SelectionChanged(QStringList file);
    void slot_widgetThumbnailPhoto_Store(QString file);
    void slot_widgetThumbnailVideo_SelectionChanged(QStringList file);
    void slot_widgetThumbnailVideo_Store(QString file);
    void on_pushButtonImageDel_clicked();
    void on_pushButtonIDICOMSend_clicked();
    void on_pushButtonVideoDel_clicked();
    void on_pushButtonVDICOMSend_clicked();
    void slot_retranslate();

private:
    void setupUi();
    void retranslateUi();
    void updateCounts();
    // The day after which the filter of combo box index shows records; null
    // for "All".
    QDate filterDate(int index) const;
    // Loads grid with the records of the kind it shows dated after day.
    void applyFilter(ScrollAreaThumbnail *grid, bool video, int index);
    void deleteSelected(ScrollAreaThumbnail *grid);
    // Asks, then sends files to the configured PACS and tells the outcome.
    void send(const QStringList &files, bool video);

    QString uuid_;
    QStringList photoFiles_;
    QStringList photoTimes_;
    QStringList videoFiles_;
    QStringList videoTimes_;
    PatientInfoDialog *patientInfo_ = nullptr;
    std::function<QDate()> today_;

    QWidget *RecordTypePage;
    QLabel *labelPhoto;
    QLabel *labelPhotoCount;
    QLabel *labelVideo;
    QLabel *labelVideoCount;
    QToolButton *toolButtonPhoto;
    QToolButton *toolButtonVideo;

    QWidget *RecordImagePage;
    QToolButton *toolButtonPBack;
    QLabel *labelPhotoTitle;
    QComboBox *comboBoxPDate;
    ScrollAreaThumbnail *widgetThumbnailPhoto;
    QPushButton *pushButtonImageDel;
    QPushButton *pushButtonIDICOMSend;

    QWidget *RecordVideoPage;
    QToolButton *toolButtonVBack;
    QLabel *labelVideoTitle;
    QComboBox *comboBoxVDate;
    ScrollAreaThumbnail *widgetThumbnailVideo;
    QPushButton *pushButtonVideoDel;
    QPushButton *pushButtonVDICOMSend;
};
