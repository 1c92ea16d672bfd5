/*
 * Builds and drives a three-page modal wizard that turns one examination's photos and typed texts
 * into a report document, which can be previewed, printed, saved as PDF or sent to a PACS. The
 * constructor lays out the pages; setExamination() then has to supply the patient, because the
 * header, the photo query and the outputs read exam_. The date filter reloads the photos, and the
 * photo selection decides whether the user may leave the first page. Each output calls
 * fillReport(), which reads the fields at that moment, so going back and editing affects the next
 * output. Saving and sending share created_, the fixed creation time that lets an unchanged report
 * be recognised when it is sent again.
 */
#include "reports/exportreportdialog.h"

#include "app/utilhelper.h"
#include "dicom/dicomstudy.h"
#include "dicom/pacsendpoint.h"
#include "dicom/recordsender.h"
#include "dicom/zdicom.h"
#include "exam/diagnosticrecordpage.h"
#include "exam/scrollareathumbnail.h"
#include "exam/sendprogressdialog.h"
#include "patients/patientstore.h"
#include "reports/reportdocument.h"
#include "reports/reportpreviewerdialog.h"
#include "shell/appcursor.h"
#include "shell/textlimit.h"
#include "shell/titlebardrag.h"
#include "shell/zmessagebox.h"

#include <QComboBox>
#include <QCryptographicHash>
#include <QDebug>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QSpacerItem>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTextCursor>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Makes a sunken separator line: HLine between the groups of report texts, VLine between the
// output buttons. The frame belongs to parent, and name becomes its object name.
QFrame *makeLine(QWidget *parent, const char *name, QFrame::Shape shape)
{
    auto *frame = new QFrame(parent);
    frame->setObjectName(QLatin1String(name));
    frame->setFrameShape(shape);
    frame->setFrameShadow(QFrame::Sunken);
    return frame;
}

} // namespace

ExportReportDialog::ExportReportDialog(QWidget *parent) : QDialog(parent)
{
    // Has to come first: the widget pointers have no initial values, and the rest of the
    // constructor dereferences them.
    setupUi();
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
    setAttribute(Qt::WA_TranslucentBackground);

    // For product type 2 the gender, age, findings, pathologic diagnosis and suggestion are left
    // off the screen. An explicitly hidden child stays hidden when its page is shown, so this
    // needs doing once. Hiding changes the display alone: fillReport() still reads these widgets
    // whatever the product type is.
    if (UtilHelper::productType() == 2) {
        for (QWidget *widget :
             {static_cast<QWidget *>(labelTipGender), static_cast<QWidget *>(labelGender),
              static_cast<QWidget *>(labelTipAge), static_cast<QWidget *>(labelAge),
              static_cast<QWidget *>(labelFindings), static_cast<QWidget *>(plainTextEditFindings),
              static_cast<QWidget *>(labelPathologic),
              static_cast<QWidget *>(plainTextEditPathologic),
              static_cast<QWidget *>(labelSuggestion),
              static_cast<QWidget *>(plainTextEditSuggestion)})
            widget->hide();
        // The separator divides the upper fields from the texts just hidden, so it leaves the
        // layout with them. It remains a child of pageResult, which still deletes it.
        resultLayout->removeWidget(line);
        line->hide();
    }

    scrollAreaRecord->setColumnCount(4);
    scrollAreaRecord->setShowCaption(true);
    scrollAreaRecord->setMaxSelect(MaxPhotos);
    scrollAreaRecord->setTileWidth(180);
    connect(scrollAreaRecord, &ScrollAreaThumbnail::selectedFileChanged, this,
            &ExportReportDialog::slot_scrollareaThumbnail_SelectionChanged);
    // No photo is selected yet, so the first page cannot be left.
    // slot_scrollareaThumbnail_SelectionChanged() enables the button.
    pushButtonNext->setEnabled(false);
    // The button states of page 0 are set by hand here, because
    // on_stackedWidgetReport_currentChanged() runs on a change of page and the wizard starts on
    // page 0 without one.
    pushButtonBack->hide();
    widgetNext->show();

    connect(UtilHelper::instance(), &UtilHelper::retranslate, this,
            &ExportReportDialog::slot_retranslate);
}

ExportReportDialog::~ExportReportDialog() = default;

// Blocks until the wizard is closed; the dialog and the report documents it owns are destroyed on
// return. The examination is set before exec(), so the first painted page already shows the
// patient and the photos.
void ExportReportDialog::run(QWidget *parent, const Examination &examination)
{
    ExportReportDialog dialog(parent);
    dialog.setExamination(examination);
    if (parent) {
        // The centre is mapped to screen coordinates because move() places a top-level window on
        // the screen. With the centre at (960, 540) and the 1000 x 720 size from setupUi(), the
        // top left corner goes to (460, 180). Without a parent the placing is left to Qt.
        const QPoint centre = parent->mapToGlobal(parent->rect().center());
        dialog.move(centre - QPoint(dialog.width() / 2, dialog.height() / 2));
    }
    dialog.exec();
}

// Creates the widgets, then the texts, then the connections. This order matters:
// slot_retranslate() touches widgets of all three pages, and connecting last keeps the handlers
// silent while the fields are being built.
void ExportReportDialog::setupUi()
{
    setObjectName(QStringLiteral("ExportReportDialog"));
    resize(1000, 720);
    verticalLayout = new QVBoxLayout(this);
    verticalLayout->setSpacing(0);
    verticalLayout->setContentsMargins(0, 0, 0, 0);

    // The title bar: "Back", "Report", the close button.
    widgetTitle = new QWidget(this);
    widgetTitle->setObjectName(QStringLiteral("widgetTitle"));
    widgetTitle->setFixedHeight(50);
    // The window itself has a translucent background, so the areas inside it must paint their own.
    // This attribute makes a plain QWidget draw the background a style sheet gives it.
    widgetTitle->setAttribute(Qt::WA_StyledBackground, true);
    auto *titleLayout = new QHBoxLayout(widgetTitle);
    titleLayout->setContentsMargins(24, 0, 24, 0);
    widgetBack = new QWidget(widgetTitle);
    widgetBack->setObjectName(QStringLiteral("widgetBack"));
    // As wide as widgetClose on the other side. The two equal widths keep the title centred, also
    // on page 0 where the back button inside is hidden.
    widgetBack->setFixedWidth(120);
    auto *backLayout = new QHBoxLayout(widgetBack);
    backLayout->setContentsMargins(0, 0, 0, 0);
    pushButtonBack = new QPushButton(widgetBack);
    pushButtonBack->setObjectName(QStringLiteral("pushButtonBack"));
    // Without focus, a click on the button does not take the keyboard from a text field, and Tab
    // skips it.
    pushButtonBack->setFocusPolicy(Qt::NoFocus);
    backLayout->addWidget(pushButtonBack);
    backLayout->addStretch();
    titleLayout->addWidget(widgetBack);
    titleLayout->addStretch();
    labelReport = new QLabel(widgetTitle);
    labelReport->setObjectName(QStringLiteral("labelReport"));
    titleLayout->addWidget(labelReport);
    titleLayout->addStretch();
    widgetClose = new QWidget(widgetTitle);
    widgetClose->setObjectName(QStringLiteral("widgetClose"));
    widgetClose->setFixedWidth(120);
    auto *closeLayout = new QHBoxLayout(widgetClose);
    closeLayout->setContentsMargins(0, 0, 0, 0);
    closeLayout->addStretch();
    toolButtonClose = new QToolButton(widgetClose);
    toolButtonClose->setObjectName(QStringLiteral("toolButtonClose"));
    toolButtonClose->setFocusPolicy(Qt::NoFocus);
    toolButtonClose->setAutoRaise(true);
    toolButtonClose->setIcon(QIcon(QStringLiteral(":/img/01-Home/07.png")));
    closeLayout->addWidget(toolButtonClose);
    titleLayout->addWidget(widgetClose);
    verticalLayout->addWidget(widgetTitle);
    new TitleBarDrag(this, widgetTitle);

    stackedWidgetReport = new QStackedWidget(this);
    stackedWidgetReport->setObjectName(QStringLiteral("stackedWidgetReport"));
    verticalLayout->addWidget(stackedWidgetReport, 1);

    // Page 0: the patient header, the date filter, the photos, the number.
    pageSelectPhoto = new QWidget;
    pageSelectPhoto->setObjectName(QStringLiteral("pageSelectPhoto"));
    pageSelectPhoto->setAttribute(Qt::WA_StyledBackground, true);
    auto *photoLayout = new QVBoxLayout(pageSelectPhoto);
    photoLayout->setContentsMargins(24, 16, 24, 8);
    photoLayout->setSpacing(12);
    auto *headerRow = new QHBoxLayout;
    widgetAbstractInfo = new QWidget(pageSelectPhoto);
    widgetAbstractInfo->setObjectName(QStringLiteral("widgetAbstractInfo"));
    widgetAbstractInfo->setAttribute(Qt::WA_StyledBackground, true);
    auto *infoLayout = new QHBoxLayout(widgetAbstractInfo);
    infoLayout->setContentsMargins(16, 8, 16, 8);
    infoLayout->setSpacing(8);
    // The labels show the patient's texts as they are stored, never read as
    // markup.
    auto makeLabel = [](QWidget *parent, const char *name) {
        auto *label = new QLabel(parent);
        label->setObjectName(QLatin1String(name));
        label->setTextFormat(Qt::PlainText);
        return label;
    };
    labelTipName = makeLabel(widgetAbstractInfo, "labelTipName");
    labelName = makeLabel(widgetAbstractInfo, "labelName");
    labelTipGender = makeLabel(widgetAbstractInfo, "labelTipGender");
    labelGender = makeLabel(widgetAbstractInfo, "labelGender");
    labelTipAge = makeLabel(widgetAbstractInfo, "labelTipAge");
    labelAge = makeLabel(widgetAbstractInfo, "labelAge");
    labelTipIDNumber = makeLabel(widgetAbstractInfo, "labelTipIDNumber");
    labelIDNumber = makeLabel(widgetAbstractInfo, "labelIDNumber");
    for (QLabel *label : {labelTipName, labelName, labelTipGender, labelGender, labelTipAge,
                          labelAge, labelTipIDNumber, labelIDNumber})
        infoLayout->addWidget(label);
    infoLayout->addStretch();
    headerRow->addWidget(widgetAbstractInfo, 1);
    comboBoxDate = new QComboBox(pageSelectPhoto);
    comboBoxDate->setObjectName(QStringLiteral("comboBoxDate"));
    // The four entries are created empty and get their texts in slot_retranslate(), which can only
    // rename entries that exist. Their position is their meaning:
    // on_comboBoxDate_currentIndexChanged() passes the index straight to filterStart().
    for (int i = 0; i < 4; ++i)
        comboBoxDate->addItem(QString());
    headerRow->addWidget(comboBoxDate);
    photoLayout->addLayout(headerRow);

    groupBoxThumbnail = new QGroupBox(pageSelectPhoto);
    groupBoxThumbnail->setObjectName(QStringLiteral("groupBoxThumbnail"));
    auto *groupLayout = new QVBoxLayout(groupBoxThumbnail);
    groupLayout->setContentsMargins(0, 0, 0, 0);
    scrollAreaRecord = new ScrollAreaThumbnail(groupBoxThumbnail);
    scrollAreaRecord->setObjectName(QStringLiteral("scrollAreaRecord"));
    groupLayout->addWidget(scrollAreaRecord);
    photoLayout->addWidget(groupBoxThumbnail, 1);

    auto *tipRow = new QHBoxLayout;
    labelPhotoTips = makeLabel(pageSelectPhoto, "labelPhotoTips");
    tipRow->addWidget(labelPhotoTips);
    tipRow->addStretch();
    labelTipExamNumber = makeLabel(pageSelectPhoto, "labelTipExamNumber");
    labelExamNumber = makeLabel(pageSelectPhoto, "labelExamNumber");
    tipRow->addWidget(labelTipExamNumber);
    tipRow->addWidget(labelExamNumber);
    photoLayout->addLayout(tipRow);
    // The order of the three addWidget() calls on the stack gives the pages their indexes 0, 1 and
    // 2. The Back and Next handlers and the button visibility count on these numbers. The stack
    // also takes ownership of the page, which was created without a parent.
    stackedWidgetReport->addWidget(pageSelectPhoto);

    // Page 1: the report texts.
    pageResult = new QWidget;
    pageResult->setObjectName(QStringLiteral("pageResult"));
    pageResult->setAttribute(Qt::WA_StyledBackground, true);
    resultLayout = new QVBoxLayout(pageResult);
    resultLayout->setContentsMargins(24, 16, 24, 8);
    auto *grid = new QGridLayout;
    grid->setHorizontalSpacing(16);
    grid->setVerticalSpacing(8);
    // The fields become children of pageResult, so the page has to exist before the first call.
    auto makePlain = [this](const char *name, int height) {
        auto *edit = new QPlainTextEdit(pageResult);
        edit->setObjectName(QLatin1String(name));
        edit->setFixedHeight(height);
        return edit;
    };
    labelAdmissionNumber = makeLabel(pageResult, "labelAdmissionNumber");
    lineEditAdmissionNumber = new QLineEdit(pageResult);
    lineEditAdmissionNumber->setObjectName(QStringLiteral("lineEditAdmissionNumber"));
    labelExamPart = makeLabel(pageResult, "labelExamPart");
    plainTextEditExamPart = makePlain("plainTextEditExamPart", 60);
    labelClinical = makeLabel(pageResult, "labelClinical");
    plainTextEditClinical = makePlain("plainTextEditClinical", 60);
    // Labels and fields alternate down the rows: the left column holds admission number,
    // examination part and clinical diagnosis in rows 0 to 5, the right column the doctor in rows
    // 0 and 1.
    grid->addWidget(labelAdmissionNumber, 0, 0);
    grid->addWidget(lineEditAdmissionNumber, 1, 0);
    grid->addWidget(labelExamPart, 2, 0);
    grid->addWidget(plainTextEditExamPart, 3, 0);
    grid->addWidget(labelClinical, 4, 0);
    grid->addWidget(plainTextEditClinical, 5, 0);
    labelDoctor = makeLabel(pageResult, "labelDoctor");
    lineEditDoctor = new QLineEdit(pageResult);
    lineEditDoctor->setObjectName(QStringLiteral("lineEditDoctor"));
    grid->addWidget(labelDoctor, 0, 1);
    grid->addWidget(lineEditDoctor, 1, 1);
    resultLayout->addLayout(grid);
    line = makeLine(pageResult, "line", QFrame::HLine);
    resultLayout->addWidget(line);
    labelFindings = makeLabel(pageResult, "labelFindings");
    plainTextEditFindings = makePlain("plainTextEditFindings", 80);
    labelPathologic = makeLabel(pageResult, "labelPathologic");
    plainTextEditPathologic = makePlain("plainTextEditPathologic", 60);
    labelSuggestion = makeLabel(pageResult, "labelSuggestion");
    plainTextEditSuggestion = makePlain("plainTextEditSuggestion", 60);
    // The casts give the braced list a single element type; a range-for cannot deduce one from a
    // mix of QLabel and QPlainTextEdit pointers.
    for (QWidget *widget :
         {static_cast<QWidget *>(labelFindings), static_cast<QWidget *>(plainTextEditFindings),
          static_cast<QWidget *>(labelPathologic), static_cast<QWidget *>(plainTextEditPathologic),
          static_cast<QWidget *>(labelSuggestion), static_cast<QWidget *>(plainTextEditSuggestion)})
        resultLayout->addWidget(widget);
    // Takes up the spare height, so the fields stay at the top of the page, also when the
    // constructor hides the lower ones.
    resultLayout->addStretch();
    stackedWidgetReport->addWidget(pageResult);

    // Page 2: the outputs.
    pageExport = new QWidget;
    pageExport->setObjectName(QStringLiteral("pageExport"));
    pageExport->setAttribute(Qt::WA_StyledBackground, true);
    // One row of outputs in the middle of the page; its separator lines are
    // as tall as the row's buttons.
    auto *exportPage = new QVBoxLayout(pageExport);
    auto *exportLayout = new QHBoxLayout;
    exportPage->addStretch();
    exportPage->addLayout(exportLayout);
    exportPage->addStretch();
    exportLayout->addStretch();
    auto makeTool = [this](const char *name) {
        auto *button = new QToolButton(pageExport);
        button->setObjectName(QLatin1String(name));
        button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        return button;
    };
    toolButtonPreview = makeTool("toolButtonPreview");
    line_2 = makeLine(pageExport, "line_2", QFrame::VLine);
    toolButtonPrint = makeTool("toolButtonPrint");
    line_3 = makeLine(pageExport, "line_3", QFrame::VLine);
    toolButtonSave = makeTool("toolButtonSave");
    line_4 = makeLine(pageExport, "line_4", QFrame::VLine);
    toolButtonSendPacs = makeTool("toolButtonSendPacs");
    for (QWidget *widget :
         {static_cast<QWidget *>(toolButtonPreview), static_cast<QWidget *>(line_2),
          static_cast<QWidget *>(toolButtonPrint), static_cast<QWidget *>(line_3),
          static_cast<QWidget *>(toolButtonSave), static_cast<QWidget *>(line_4),
          static_cast<QWidget *>(toolButtonSendPacs)})
        exportLayout->addWidget(widget);
    exportLayout->addStretch();
    stackedWidgetReport->addWidget(pageExport);

    // The bottom bar with "Next".
    widgetNext = new QWidget(this);
    // The bar lies outside the stack and serves pages 0 and 1 alike; on page 2 it is hidden and
    // the stack gets its height.
    widgetNext->setObjectName(QStringLiteral("widgetNext"));
    widgetNext->setAttribute(Qt::WA_StyledBackground, true);
    auto *nextLayout = new QHBoxLayout(widgetNext);
    nextLayout->setContentsMargins(24, 8, 24, 16);
    nextLayout->addStretch();
    pushButtonNext = new QPushButton(widgetNext);
    pushButtonNext->setObjectName(QStringLiteral("pushButtonNext"));
    nextLayout->addWidget(pushButtonNext);
    verticalLayout->addWidget(widgetNext);

    // Gives the captions their first texts; later calls come from the retranslate signal. It needs
    // the widgets of all pages to exist.
    slot_retranslate();
    // Both indexes are set before the connections below, so no photo query and no page handler
    // runs while there is no examination yet.
    comboBoxDate->setCurrentIndex(0);
    stackedWidgetReport->setCurrentIndex(0);

    // The slots are named in Qt's on_object_signal form but are connected by hand. Calling
    // QMetaObject::connectSlotsByName() as well would connect them twice, and one click on Next
    // would go from page 0 to page 2.
    connect(toolButtonClose, &QToolButton::clicked, this,
            &ExportReportDialog::on_toolButtonClose_clicked);
    connect(pushButtonBack, &QPushButton::clicked, this,
            &ExportReportDialog::on_pushButtonBack_clicked);
    connect(pushButtonNext, &QPushButton::clicked, this,
            &ExportReportDialog::on_pushButtonNext_clicked);
    connect(stackedWidgetReport, &QStackedWidget::currentChanged, this,
            &ExportReportDialog::on_stackedWidgetReport_currentChanged);
    connect(toolButtonPreview, &QToolButton::clicked, this,
            &ExportReportDialog::on_toolButtonPreview_clicked);
    connect(toolButtonPrint, &QToolButton::clicked, this,
            &ExportReportDialog::on_toolButtonPrint_clicked);
    connect(toolButtonSave, &QToolButton::clicked, this,
            &ExportReportDialog::on_toolButtonSave_clicked);
    connect(toolButtonSendPacs, &QToolButton::clicked, this,
            &ExportReportDialog::on_toolButtonSendPacs_clicked);
    // currentIndexChanged is overloaded in Qt 5, so the int version has to be picked explicitly.
    connect(comboBoxDate, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &ExportReportDialog::on_comboBoxDate_currentIndexChanged);
    connect(lineEditAdmissionNumber, &QLineEdit::textChanged, this,
            &ExportReportDialog::on_lineEditAdmissionNumber_textChanged);
    connect(lineEditDoctor, &QLineEdit::textChanged, this,
            &ExportReportDialog::on_lineEditDoctor_textChanged);
    connect(plainTextEditExamPart, &QPlainTextEdit::textChanged, this,
            &ExportReportDialog::on_plainTextEditExamPart_textChanged);
    connect(plainTextEditClinical, &QPlainTextEdit::textChanged, this,
            &ExportReportDialog::on_plainTextEditClinical_textChanged);
    connect(plainTextEditFindings, &QPlainTextEdit::textChanged, this,
            &ExportReportDialog::on_plainTextEditFindings_textChanged);
    connect(plainTextEditPathologic, &QPlainTextEdit::textChanged, this,
            &ExportReportDialog::on_plainTextEditPathologic_textChanged);
}

// Sets the fixed captions and leaves the typed texts alone, so it can run at any time while the
// wizard is open.
void ExportReportDialog::slot_retranslate()
{
    pushButtonBack->setText(tr("Back"));
    labelReport->setText(tr("Report"));
    labelTipName->setText(tr("Name:"));
    labelTipGender->setText(tr("Gender:"));
    labelTipAge->setText(tr("Age:"));
    labelTipIDNumber->setText(tr("ID number:"));
    // The texts must stay in the order that filterStart() expects. Renaming an entry does not
    // change the current index, so a change of language does not read the photos again or drop the
    // selection.
    comboBoxDate->setItemText(0, tr("Today"));
    comboBoxDate->setItemText(1, tr("Last week"));
    comboBoxDate->setItemText(2, tr("Last month"));
    comboBoxDate->setItemText(3, tr("All"));
    // The 6 is written out in the translated text and has to be kept equal to MaxPhotos, which
    // sets the real limit.
    labelPhotoTips->setText(tr("Select 6 photos maximum"));
    labelTipExamNumber->setText(tr("Exam number:"));
    labelAdmissionNumber->setText(tr("Admission number"));
    labelExamPart->setText(tr("Examination part"));
    labelClinical->setText(tr("Clinical diagnosis"));
    labelFindings->setText(tr("Findings"));
    labelPathologic->setText(tr("Pathologic diagnosis"));
    labelSuggestion->setText(tr("Suggestion"));
    labelDoctor->setText(tr("Doctor"));
    toolButtonPreview->setText(tr("Preview"));
    toolButtonPrint->setText(tr("Print"));
    toolButtonSave->setText(tr("Save as..."));
    toolButtonSendPacs->setText(tr("Send to PACS"));
    pushButtonNext->setText(tr("Next"));
}

// Call it before setExamination(), which already uses today() for the age and the first photo
// query. An empty function brings back the system date.
void ExportReportDialog::setClock(Clock clock)
{
    clock_ = std::move(clock);
}

void ExportReportDialog::setSaveFileAsker(SaveFileAsker asker)
{
    saveFileAsker_ = std::move(asker);
}

// The date for the age, the filter and the last fallback of reportAttributes(). The creation time
// of the report does not come from here but from the system clock.
QDate ExportReportDialog::today() const
{
    return clock_ ? clock_() : QDate::currentDate();
}

// Begins a new report. exam_ is assigned first because showPatient() and queryRecords() read the
// patient from it.
void ExportReportDialog::setExamination(const Examination &examination)
{
    exam_ = examination;
    showPatient();
    // The number is taken once per call and kept in the label. The report, the suggested file name
    // and the name of the PDF that is sent read it from there, so they agree.
    labelExamNumber->setText(UtilHelper::newExamNumber());
    created_ = QDateTime::currentDateTime();
    // Index 0 is the "Today" entry of the date filter.
    queryRecords(filterStart(0, today()));
    // The photo list has just been replaced, so a selection made earlier no longer counts.
    pushButtonNext->setEnabled(false);
}

// Loads the patient and the order for the current day, then continues as setExamination(). That
// happens even when loading fails, so the header does not keep showing the previous patient; the
// caller has to look at the result.
bool ExportReportDialog::setPatient(const QString &uuid)
{
    Examination examination;
    examination.day = QDate::currentDate();
    const bool read = PatientStore::load(uuid, this, &examination.patient);
    ExamOrder order;
    // The order is read into a local and taken over when order() returns exactly 1. With another
    // result examination.order keeps its default, and the order is not looked up at all if the
    // patient could not be read.
    if (read && PatientStore::order(uuid, examination.day.toString(QStringLiteral("yyyy-MM-dd")),
                                    this, &order) == 1)
        examination.order = order;
    setExamination(examination);
    return read;
}

// A negative result of Patient::age() stands for no usable age. So -1 gives "?", while 0 is a real
// age and gives "0", and 42 gives "42".
QString ExportReportDialog::ageText(const QDate &birthday, const QDate &today)
{
    const int age = Patient::age(birthday, today);
    return age < 0 ? QStringLiteral("?") : QString::number(age);
}

QDate ExportReportDialog::filterStart(int index, const QDate &today)
{
    // The wizard's photo filter has the record browser's entries.
    return DiagnosticRecordPage::filterStart(index, today);
}

// Fills the header from exam_. If the examination is not open, name and gender stay blank instead
// of showing default values.
void ExportReportDialog::showPatient()
{
    const Patient &patient = exam_.patient;
    labelIDNumber->setText(patient.idNumber);
    labelName->setText(exam_.isOpen() ? exam_.displayName() : QString());
    // The gender and age labels are also a source of data: fillReport() copies their texts into
    // the report, so a change of wording here changes the report too.
    labelGender->setText(exam_.isOpen() ? Patient::genderText(patient.gender) : QString());
    labelAge->setText(ageText(patient.birthDate(), today()));
}

// Replaces the listed photos by those the store returns for the limit after; an invalid date sets
// no limit. If the examination is not open or nothing is found, the lists are empty and the area
// ends up empty, so photos of an earlier patient or filter do not remain. Callers disable Next
// themselves afterwards.
void ExportReportDialog::queryRecords(const QDate &after)
{
    QList<Record> records;
    if (exam_.isOpen())
        PatientStore::records(exam_.uuid(), after, this, &records);
    const RecordLists lists = RecordLists::of(records);
    scrollAreaRecord->clear();
    scrollAreaRecord->setRecords(lists.photoFiles, lists.photoTimes, true);
}

// Takes a snapshot of the fields; editing them later does not alter a document already made. The
// wizard owns the result, so callers do not delete it.
ReportDocument *ExportReportDialog::fillReport()
{
    auto *doc = new ReportDocument(this);
    doc->setIdNumber(exam_.patient.idNumber);
    doc->setName(exam_.isOpen() ? exam_.displayName() : QString());
    // Read back from the header, so the document gets just what the user saw, including "?" for an
    // unknown age.
    doc->setGender(labelGender->text());
    doc->setAge(labelAge->text());
    doc->setAdmissionNumber(lineEditAdmissionNumber->text());
    // The examination part prints on one line; the other texts keep their
    // line breaks (the document escapes every value).
    doc->setExamPart(plainTextEditExamPart->toPlainText());
    doc->setClinical(plainTextEditClinical->toPlainText());
    // The selected photos, not the listed ones; the thumbnail area was given MaxPhotos as its
    // limit.
    doc->setImages(scrollAreaRecord->selectedFiles());
    doc->setFindings(plainTextEditFindings->toPlainText());
    doc->setPathologic(plainTextEditPathologic->toPlainText());
    doc->setSuggestion(plainTextEditSuggestion->toPlainText());
    doc->setExamNumber(labelExamNumber->text());
    doc->setDoctor(lineEditDoctor->text());
    return doc;
}

// Closing a QDialog rejects it, which ends the exec() in run().
void ExportReportDialog::on_toolButtonClose_clicked()
{
    close();
}

void ExportReportDialog::on_pushButtonBack_clicked()
{
    const int index = stackedWidgetReport->currentIndex();
    if (index > 0)
        stackedWidgetReport->setCurrentIndex(index - 1);
}

// Moves one page on and stops at page 2, the last. Next needs no check of its own on page 1: it
// was enabled by a photo selection, and the controls that change the selection are on page 0.
void ExportReportDialog::on_pushButtonNext_clicked()
{
    const int index = stackedWidgetReport->currentIndex();
    if (index < 2)
        stackedWidgetReport->setCurrentIndex(index + 1);
}

// Keeps the buttons in step with the page however it was changed: page 0 shows Next, page 1 shows
// Back and Next, page 2 shows Back.
void ExportReportDialog::on_stackedWidgetReport_currentChanged(int index)
{
    pushButtonBack->setVisible(index != 0);
    widgetNext->setVisible(index != 2);
}

void ExportReportDialog::on_toolButtonPreview_clicked()
{
    ReportDocument *doc = fillReport();
    ReportPreviewerDialog preview(doc, this);
    preview.exec();
}

// The document is made after the print dialog is accepted, so cancelling creates nothing. The
// printer is a local while the document lives on with the wizard, so doPrint() has to be finished
// with it on return.
void ExportReportDialog::on_toolButtonPrint_clicked()
{
    QPrinter printer;
    QPrintDialog dialog(&printer, this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    ReportDocument *doc = fillReport();
    doc->doPrint(&printer);
}

void ExportReportDialog::on_toolButtonSave_clicked()
{
    const QString caption = tr("Next");
    const QString filter = QStringLiteral("*.pdf");
    // The examination number is the suggested file name. An empty answer means the user cancelled.
    QString file = saveFileAsker_ ? saveFileAsker_(this, caption, labelExamNumber->text(), filter)
                                  : QFileDialog::getSaveFileName(this, caption,
                                                                 labelExamNumber->text(), filter);
    if (file.isEmpty())
        return;
    // Adds the ending when the name has none: "R12" becomes "R12.pdf", while "R12.pdf" and
    // "R12.txt" stay as typed.
    if (QFileInfo(file).suffix().isEmpty())
        file += QStringLiteral(".pdf");
    ReportDocument *doc = fillReport();
    if (!doc->savePdf(file, created_))
        qDebug().noquote() << "cannot write the report" << file;
}

// Writes the report to a temporary PDF, derives its DICOM attributes and sends it while a modal
// progress dialog runs. Success, failure and cancelling end in the same message box, which shows
// outcome.
void ExportReportDialog::on_toolButtonSendPacs_clicked()
{
    if (!ZMessageBox::question(this, tr("Confirm"), tr("Store this record to PACS?")))
        return;

    // The very document "Save as..." writes, in a folder of our own.
    QTemporaryDir temp(QDir::tempPath() + QStringLiteral("/orvex-report-XXXXXX"));
    const QString pdf =
        QDir(temp.path()).filePath(labelExamNumber->text() + QStringLiteral(".pdf"));
    ReportDocument *doc = fillReport();
    // isValid() is tested first: if the folder could not be created, temp.path() is no place to
    // write to, and savePdf() is not called.
    const bool written = temp.isValid() && doc->savePdf(pdf, created_);
    // Without the document nothing is sent.
    QString outcome = SendProgressDialog::outcomeText(false, 0, 1, false, QString());
    if (written) {
        // Must follow savePdf(), because the digest is computed from the written file. It also
        // reads widgets, so it is done here and not inside the sending function.
        const DicomAttributes attributes = reportAttributes(pdf, doc->reportTitle());

        const PacsEndpoint endpoint = PacsEndpoint::configuredStore();
        // progress is declared before sender, so sender is destroyed first, while the dialog and
        // outcome that its signals reach still exist.
        SendProgressDialog progress(this);
        RecordSender sender;
        connect(&sender, &RecordSender::fileStarted, &progress, &SendProgressDialog::setFile);
        connect(&progress, &SendProgressDialog::cancelRequested, &sender, &RecordSender::cancel);
        // With progress as the context object the lambda runs in the dialog's thread, even if the
        // signal comes from another one, so it may write outcome and close the dialog. accept() is
        // what ends progress.exec() below.
        connect(&sender, &RecordSender::finished, &progress,
                [&outcome, &progress](bool sent, int stored, int total, bool cancelled,
                                      const QString &error) {
                    outcome =
                        SendProgressDialog::outcomeText(sent, stored, total, cancelled, error);
                    progress.accept();
                });
        AppCursor::set(Qt::BusyCursor);
        // Endpoint and attributes are captured by value, so the sending function uses neither
        // widgets nor locals of this method. The cancel flag is atomic, so it can be set from
        // another thread during the transfer.
        sender.start(QStringList{pdf},
                     [endpoint, attributes](const QString &file, const std::atomic<bool> *cancel) {
                         return ZDicom::sendPdf(endpoint, file, attributes, cancel);
                     });
        progress.exec();
        AppCursor::set(Qt::ArrowCursor);
    }
    ZMessageBox::information(this, tr("Remind"), outcome);
}

DicomAttributes ExportReportDialog::reportAttributes(const QString &pdf, const QString &title)
{
    // The report belongs to the examination of its pictures (the latest day
    // among them, should they span several), whatever day it is sent: that
    // examination's study, order and start.
    QList<Record> stored;
    // Reads the records without a date limit, whatever the filter on page 0 shows, so that the
    // selected photos can be matched to their days.
    PatientStore::records(exam_.uuid(), QDate(), this, &stored);
    const QStringList shown = scrollAreaRecord->selectedFiles();
    const QList<DicomRecord> records = Examination::dicomRecords(stored);
    // Finds the latest day among the selected photos. With photos of 3 May and 5 May selected, day
    // becomes 5 May; an unselected photo of 7 May does not count.
    QDate day;
    for (const DicomRecord &record : records) {
        if (shown.contains(record.file) && (!day.isValid() || record.time.date() > day))
            day = record.time.date();
    }
    // If no selected file matches a stored record, the examination's own day is used, and today if
    // that is invalid too.
    if (!day.isValid())
        day = exam_.day.isValid() ? exam_.day : today();
    // Asks for this one day; value() gives a default examination if the result has no entry for
    // it. The doctor is then taken from the wizard's field.
    DicomExamination examination = exam_.dicomExaminations(stored, {day}, this).value(day);
    examination.doctor = lineEditDoctor->text();
    // Without a valid first capture, the creation time of the report serves as the start.
    if (!examination.firstCapture.isValid())
        examination.firstCapture = created_;

    // A report sent again unchanged keeps its instance; another content of
    // it is the next instance of the report series.
    QFile file(pdf);
    DicomReport report;
    // The digest covers the whole file, so it repeats only if the PDF is the same byte for byte.
    // That is why savePdf() is given the fixed created_: a fresh time on each output could change
    // the bytes and make an unchanged report look new.
    if (file.open(QIODevice::ReadOnly))
        report.digest = QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
    // The store picks the number from examination, day and digest. qMax() keeps it at 1 or higher:
    // a result of 0 or below becomes 1, while 3 stays 3.
    report.instanceNumber = qMax(
        1, PatientStore::reportInstance(exam_.uuid(), day.toString(QStringLiteral("yyyy-MM-dd")),
                                        QString::fromLatin1(report.digest.toHex()), this));
    report.created = created_;
    report.title = title;
    return DicomStudy::reportAttributes(examination, report);
}

// The reloaded list starts without a selection, so Next is disabled until a photo is chosen again.
void ExportReportDialog::on_comboBoxDate_currentIndexChanged(int index)
{
    queryRecords(filterStart(index, today()));
    pushButtonNext->setEnabled(false);
}

void ExportReportDialog::slot_scrollareaThumbnail_SelectionChanged(QStringList file)
{
    pushButtonNext->setEnabled(!file.isEmpty());
}

// textChanged also reports pasted text and text set by code, so the limit of MaxAdmissionNumber
// holds for those as well.
void ExportReportDialog::on_lineEditAdmissionNumber_textChanged(QString)
{
    cutToLength(lineEditAdmissionNumber, MaxAdmissionNumber, this,
                &ExportReportDialog::on_lineEditAdmissionNumber_textChanged);
}

// Cuts the text after the change, because QPlainTextEdit has no maximum length of its own. handler
// must be the very slot that setupUi() connected to this edit: with another one the disconnect
// would match nothing, and the connect at the end would add a second connection.
void ExportReportDialog::limitPlainText(QPlainTextEdit *edit, int maxLength,
                                        void (ExportReportDialog::*handler)())
{
    // The length counts UTF-16 units, with a line break as one. For a limit of 64, a text of 64 is
    // left alone and one of 70 is cut; cutLength() decides where.
    const QString text = edit->toPlainText();
    if (text.size() <= maxLength)
        return;
    const int length = cutLength(text, maxLength);
    // setPlainText() emits textChanged itself, so without this the slot would be entered again
    // from inside its own change.
    disconnect(edit, &QPlainTextEdit::textChanged, this, handler);
    edit->setPlainText(text.left(length));
    // setPlainText() puts the cursor at the start. Moving it to the end lets the user type on
    // after a cut.
    QTextCursor cursor = edit->textCursor();
    cursor.movePosition(QTextCursor::End);
    edit->setTextCursor(cursor);
    connect(edit, &QPlainTextEdit::textChanged, this, handler);
}

void ExportReportDialog::on_plainTextEditExamPart_textChanged()
{
    limitPlainText(plainTextEditExamPart, MaxExamPart,
                   &ExportReportDialog::on_plainTextEditExamPart_textChanged);
}

void ExportReportDialog::on_plainTextEditClinical_textChanged()
{
    limitPlainText(plainTextEditClinical, MaxClinical,
                   &ExportReportDialog::on_plainTextEditClinical_textChanged);
}

// Empty on purpose of behaviour: findings are not cut to a length, unlike the examination part and
// the clinical diagnosis.
void ExportReportDialog::on_plainTextEditFindings_textChanged() {}

void ExportReportDialog::on_plainTextEditPathologic_textChanged() {}

void ExportReportDialog::on_lineEditSuggestion_textChanged(QString) {}

// Applies MaxDoctor to the name that goes both into the report and into the DICOM attributes.
void ExportReportDialog::on_lineEditDoctor_textChanged(QString)
{
    cutToLength(lineEditDoctor, MaxDoctor, this,
                &ExportReportDialog::on_lineEditDoctor_textChanged);
}
