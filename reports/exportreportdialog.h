#pragma once

#include "exam/examination.h"
#include <QDate>
#include <QDateTime>

#include <QDialog>
#include <QString>
#include <QStringList>

#include <functional>

class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QStackedWidget;
class QToolButton;
class QVBoxLayout;
class ReportDocument;
class ScrollAreaThumbnail;

// The report wizard of the opened patient, three pages: the patient header,
// a new examination number and the choice of up to six of his photos (with a
// date filter); the report texts; the output: "Preview", "Print", "Save
// as..." (PDF) and "Send to PACS" (the same PDF as an Encapsulated PDF
// object). Frameless; it moves by its title bar. Each output is made from a
// new document filled from the current fields. Run it modally after
// setPatient().
class ExportReportDialog : public QDialog
{
    Q_OBJECT
public:
    static constexpr int MaxAdmissionNumber = 32;
    static constexpr int MaxDoctor = 64;
    static constexpr int MaxExamPart = 64;
    static constexpr int MaxClinical = 128;
    static constexpr int MaxPhotos = 6;

    // Today's date for the date filter and the age (tests replace it).
    using Clock = std::function<QDate()>;
    // Asks for the file "Save as..." writes: QFileDialog::getSaveFileName
    // with these arguments unless replaced (tests answer it themselves).
    using SaveFileAsker = std::function<QString(QWidget *parent, const QString &caption,
                                                const QString &name, const QString &filter)>;

    explicit ExportReportDialog(QWidget *parent = nullptr);
    ~ExportReportDialog() override;

    // Runs the wizard for the examination, centred over parent (the
    // examination form's report button).
    static void run(QWidget *parent, const Examination &examination);

    // Shows the examination's patient, takes a new examination number and
    // lists today's photos. The report and its DICOM object take their
    // patient from the examination.
    void setExamination(const Examination &examination);
    // The same for the patient with uuid read from the store (today's
    // examination); false when he could not be read.
    bool setPatient(const QString &uuid);
    void setClock(Clock clock);
    void setSaveFileAsker(SaveFileAsker asker);

    // The age in whole years on day today of someone born on birthday, as
    // the header shows it: "?" unless it lies between 0 and 149.
    static QString ageText(const QDate &birthday, const QDate &today);
    // The first day whose photos are not listed for a filter entry ("Today",
    // "Last week", "Last month", "All": invalid, nothing left out).
    static QDate filterStart(int index, const QDate &today);

    // A new document filled from the fields (its parent is the wizard).
    ReportDocument *fillReport();

    ScrollAreaThumbnail *thumbnails() const { return scrollAreaRecord; }

private slots:
    void on_toolButtonClose_clicked();
    void on_pushButtonBack_clicked();
    void on_pushButtonNext_clicked();
    void on_stackedWidgetReport_currentChanged(int index);
    void on_toolButtonPreview_clicked();
    void on_toolButtonPrint_clicked();
    void on_toolButtonSave_clicked();
    void on_toolButtonSendPacs_clicked();
    void on_comboBoxDate_currentIndexChanged(int index);
    void slot_scrollareaThumbnail_SelectionChanged(QStringList file);
    void on_lineEditAdmissionNumber_textChanged(QString arg1);
    void on_plainTextEditExamPart_textChanged();
    void on_plainTextEditClinical_textChanged();
    void on_plainTextEditFindings_textChanged();
    void on_plainTextEditPathologic_textChanged();
    void on_lineEditSuggestion_textChanged(QString arg1);
    void on_lineEditDoctor_textChanged(QString arg1);
    void slot_retranslate();

private:
    void setupUi();
    void showPatient();
    void queryRecords(const QDate &after);
    // The attributes of the report document pdf as an object of its
    // examination.
    DicomAttributes reportAttributes(const QString &pdf, const QString &title);
    QDate today() const;
    void limitPlainText(QPlainTextEdit *edit, int maxLength, void (ExportReportDialog::*handler)());

    Examination exam_;
    // When the examination number was taken: the creation date of every PDF
    // of this report.
    QDateTime created_;
    Clock clock_;
    SaveFileAsker saveFileAsker_;

    QVBoxLayout *verticalLayout;
    QWidget *widgetTitle;
    QWidget *widgetBack;
    QPushButton *pushButtonBack;
    QLabel *labelReport;
    QWidget *widgetClose;
    QToolButton *toolButtonClose;
    QStackedWidget *stackedWidgetReport;
    QWidget *pageSelectPhoto;
    QWidget *pageResult;
    QWidget *pageExport;
    QWidget *widgetAbstractInfo;
    QLabel *labelTipName;
    QLabel *labelName;
    QLabel *labelTipGender;
    QLabel *labelGender;
    QLabel *labelTipAge;
    QLabel *labelAge;
    QLabel *labelTipIDNumber;
    QLabel *labelIDNumber;
    QComboBox *comboBoxDate;
    QGroupBox *groupBoxThumbnail;
    ScrollAreaThumbnail *scrollAreaRecord;
    QLabel *labelPhotoTips;
    QLabel *labelTipExamNumber;
    QLabel *labelExamNumber;
    QVBoxLayout *resultLayout;
    QLabel *labelAdmissionNumber;
    QLineEdit *lineEditAdmissionNumber;
    QLabel *labelExamPart;
    QPlainTextEdit *plainTextEditExamPart;
    QLabel *labelClinical;
    QPlainTextEdit *plainTextEditClinical;
    QLabel *labelFindings;
    QPlainTextEdit *plainTextEditFindings;
    QLabel *labelPathologic;
    QPlainTextEdit *plainTextEditPathologic;
    QLabel *labelSuggestion;
    QPlainTextEdit *plainTextEditSuggestion;
    QLabel *labelDoctor;
    QLineEdit *lineEditDoctor;
    QFrame *line;
    QToolButton *toolButtonPreview;
    QToolButton *toolButtonPrint;
    QToolButton *toolButtonSave;
    QToolButton *toolButtonSendPacs;
    QFrame *line_2;
    QFrame *line_3;
    QFrame *line_4;
    QWidget *widgetNext;
    QPushButton *pushButtonNext;
};
