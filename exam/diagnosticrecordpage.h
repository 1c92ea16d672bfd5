#pragma once

#include "dicom/dicomtag.h"
#include "dicom/pacsendpoint.h"
#include "exam/examination.h"
#include "patients/record.h"

#include <QDate>
#include <QHash>
#include <QStackedWidget>
#include <QString>
#include <QStringList>

#include <functional>

class QComboBox;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QToolButton;
class QVBoxLayout;
class QWidget;
class ScrollAreaThumbnail;

// The record page of the examination form: a start page with the open
// examination patient's photo and video counts, and a photo page and a video
// page, each with a thumbnail grid, a date filter, "Delete" and "Send". The
// records come from the patient store; the grid shows and deletes the
// files; sending runs on a worker thread behind a modal progress dialog, so
// the window stays alive while a long video travels to a slow PACS. What is
// deleted and sent, and as whose, is decided by the stored rows of the
// examination's patient, never by what is shown.
class DiagnosticRecordPage : public QStackedWidget
{
    Q_OBJECT
public:
    explicit DiagnosticRecordPage(QWidget *parent = nullptr);
    ~DiagnosticRecordPage() override;

    // The first day whose records are not listed for a date filter entry
    // ("Today", "Last week", "Last month", "All": invalid, nothing left out).
    static QDate filterStart(int index, const QDate &today);

    // Shows the examination: back on the start page, the grids, their
    // selections and the counts emptied at once, then his counts read.
    void setExamination(const Examination &examination);
    const Examination &examination() const { return exam_; }
    // Reads the examination patient's records into the member lists and shows
    // their counts on the start page; the current page stays.
    void refreshRecords();
    // Records are being read for the page.
    bool isLoading() const { return countQuery_ != countsShown_ || gridQuery_ != gridShown_; }

    // The source of "today" for the date filters (QDate::currentDate when
    // none is set); tests put a fixed day here.
    void setTodayFunction(std::function<QDate()> today);
    // How long a send waits for the PACS (PacsEndpoint's time limits; the
    // endpoint's defaults unless set here).
    void setSendTimeouts(int associationSeconds, int answerSeconds);

    // The DICOM attributes of each of the patient's stored records, by file:
    // the examination's patient, and the study, series and instance of the
    // record, derived from the patient, the day and the file name so a
    // resend replaces the object on the PACS. A day taken from the worklist
    // is filed under its ordered study.
    // The examinations of the days of the files sent keep their start.
    QHash<QString, DicomAttributes> recordAttributes(const Examination &examination,
                                                     const QList<Record> &records,
                                                     const QStringList &sent);

signals:
    // The counts or a grid were read and shown.
    void recordsShown();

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
    // Loads grid with the examination's records of the kind it shows, of the
    // days the filter of combo box index lists.
    void applyFilter(ScrollAreaThumbnail *grid, bool video, int index);
    void deleteSelected(ScrollAreaThumbnail *grid);
    // Asks, then sends those of files that are stored for the examination's
    // patient to the configured PACS and tells the outcome.
    void send(const QStringList &files, bool video);

    Examination exam_;
    // The examination's records as last read, for the counts.
    RecordLists lists_;
    std::function<QDate()> today_;
    int associationTimeout_ = PacsEndpoint().associationTimeout;
    int answerTimeout_ = PacsEndpoint().answerTimeout;
    // The latest count and grid queries and the ones whose answers are
    // shown; answers of earlier queries are dropped.
    quint64 countQuery_ = 0;
    quint64 countsShown_ = 0;
    quint64 gridQuery_ = 0;
    quint64 gridShown_ = 0;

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
