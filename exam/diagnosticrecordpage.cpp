/*
 * Lets the user browse the stored photos and videos of the examination's patient, delete them and
 * send them to PACS. A start page shows two folders with counts; each leads to a grid page with a
 * date filter. Answers are guarded by two counters, countQuery_ for the counts and gridQuery_
 * shared by both grids: an answer that is not the latest is dropped. Sending works on a copy of
 * the examination and compares its number after each wait, then a RecordSender handles the files
 * while a modal box shows progress.
 */
#include "exam/diagnosticrecordpage.h"

#include "app/utilhelper.h"
#include "dicom/dicomstudy.h"
#include "dicom/pacsendpoint.h"
#include "dicom/recordsender.h"
#include "dicom/zdicom.h"
#include "exam/scrollareathumbnail.h"
#include "exam/sendprogressdialog.h"
#include "patients/patientstore.h"
#include "shell/appcursor.h"
#include "shell/zmessagebox.h"

#include <QComboBox>
#include <QDebug>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpacerItem>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// A top bar of a record page: back button, title, the date filter.
QHBoxLayout *makeTopBar(QWidget *page, QToolButton *&back, QLabel *&title, QComboBox *&date,
                        const char *backName, const char *titleName, const char *dateName)
{
    // The bar has no parent yet; the caller's addLayout takes it over. The widgets belong to page
    // at once and are returned through the reference parameters, which are the class's own
    // pointers.
    auto *bar = new QHBoxLayout;
    bar->setSpacing(20);
    back = new QToolButton(page);
    back->setObjectName(QLatin1String(backName));
    back->setFocusPolicy(Qt::NoFocus);
    back->setToolButtonStyle(Qt::ToolButtonTextOnly);
    bar->addWidget(back);
    title = new QLabel(page);
    title->setObjectName(QLatin1String(titleName));
    bar->addWidget(title);
    bar->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    date = new QComboBox(page);
    date->setObjectName(QLatin1String(dateName));
    // Four empty entries whose texts come from retranslateUi; their positions are the indexes
    // filterStart understands. The first one added moves the current index from -1 to 0, a change
    // no slot hears because the slots are connected later.
    for (int i = 0; i < 4; ++i)
        date->addItem(QString());
    bar->addWidget(date);
    return bar;
}

// The bottom bar of a record page: "Delete" and "Send" at the right.
QHBoxLayout *makeButtonBar(QWidget *page, QPushButton *&del, QPushButton *&send,
                           const char *delName, const char *sendName)
{
    auto *bar = new QHBoxLayout;
    bar->setSpacing(20);
    bar->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    del = new QPushButton(page);
    del->setObjectName(QLatin1String(delName));
    // Both buttons start disabled and follow the grid's selection through the SelectionChanged
    // slots.
    del->setEnabled(false);
    bar->addWidget(del);
    send = new QPushButton(page);
    send->setObjectName(QLatin1String(sendName));
    send->setEnabled(false);
    bar->addWidget(send);
    return bar;
}

// One folder button of the start page with its name and count below it.
QVBoxLayout *makeFolder(QWidget *page, QToolButton *&button, QLabel *&name, QLabel *&count,
                        const char *buttonName, const char *nameName, const char *countName)
{
    auto *column = new QVBoxLayout;
    column->setSpacing(12);
    button = new QToolButton(page);
    button->setObjectName(QLatin1String(buttonName));
    button->setFocusPolicy(Qt::NoFocus);
    button->setToolButtonStyle(Qt::ToolButtonIconOnly);
    column->addWidget(button, 0, Qt::AlignHCenter);
    name = new QLabel(page);
    name->setObjectName(QLatin1String(nameName));
    name->setAlignment(Qt::AlignCenter);
    column->addWidget(name);
    count = new QLabel(page);
    count->setObjectName(QLatin1String(countName));
    count->setAlignment(Qt::AlignCenter);
    column->addWidget(count);
    return column;
}

} // namespace

DiagnosticRecordPage::DiagnosticRecordPage(QWidget *parent) : QStackedWidget(parent)
{
    setupUi();
    // Both grids are set up alike: four columns of tiles 180 wide, with captions, up to 100
    // selected, and the store request enabled that ends in send().
    for (ScrollAreaThumbnail *grid : {widgetThumbnailPhoto, widgetThumbnailVideo}) {
        grid->setColumnCount(4);
        grid->setShowCaption(true);
        grid->setMaxSelect(100);
        grid->setContextMenuPolicy(Qt::CustomContextMenu);
        grid->setTileWidth(180);
        grid->setStoreEnabled(true);
    }
    connect(widgetThumbnailPhoto, &ScrollAreaThumbnail::selectedFileChanged, this,
            &DiagnosticRecordPage::slot_widgetThumbnailPhoto_SelectionChanged);
    connect(widgetThumbnailPhoto, &ScrollAreaThumbnail::store, this,
            &DiagnosticRecordPage::slot_widgetThumbnailPhoto_Store);
    connect(widgetThumbnailVideo, &ScrollAreaThumbnail::selectedFileChanged, this,
            &DiagnosticRecordPage::slot_widgetThumbnailVideo_SelectionChanged);
    connect(widgetThumbnailVideo, &ScrollAreaThumbnail::store, this,
            &DiagnosticRecordPage::slot_widgetThumbnailVideo_Store);
    connect(UtilHelper::instance(), &UtilHelper::retranslate, this,
            &DiagnosticRecordPage::slot_retranslate);
}

DiagnosticRecordPage::~DiagnosticRecordPage() = default;

void DiagnosticRecordPage::setupUi()
{
    setObjectName(QStringLiteral("DiagnosticRecordPage"));

    RecordTypePage = new QWidget(this);
    RecordTypePage->setObjectName(QStringLiteral("RecordTypePage"));
    auto *typeLayout = new QHBoxLayout(RecordTypePage);
    typeLayout->setSpacing(80);
    typeLayout->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    typeLayout->addLayout(makeFolder(RecordTypePage, toolButtonPhoto, labelPhoto, labelPhotoCount,
                                     "toolButtonPhoto", "labelPhoto", "labelPhotoCount"));
    typeLayout->addLayout(makeFolder(RecordTypePage, toolButtonVideo, labelVideo, labelVideoCount,
                                     "toolButtonVideo", "labelVideo", "labelVideoCount"));
    typeLayout->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    addWidget(RecordTypePage);

    RecordImagePage = new QWidget(this);
    RecordImagePage->setObjectName(QStringLiteral("RecordImagePage"));
    auto *imageLayout = new QVBoxLayout(RecordImagePage);
    imageLayout->setContentsMargins(30, 20, 30, 20);
    imageLayout->setSpacing(20);
    imageLayout->addLayout(makeTopBar(RecordImagePage, toolButtonPBack, labelPhotoTitle,
                                      comboBoxPDate, "toolButtonPBack", "labelPhotoTitle",
                                      "comboBoxPDate"));
    widgetThumbnailPhoto = new ScrollAreaThumbnail(RecordImagePage);
    widgetThumbnailPhoto->setObjectName(QStringLiteral("widgetThumbnailPhoto"));
    imageLayout->addWidget(widgetThumbnailPhoto, 1);
    imageLayout->addLayout(makeButtonBar(RecordImagePage, pushButtonImageDel, pushButtonIDICOMSend,
                                         "pushButtonImageDel", "pushButtonIDICOMSend"));
    addWidget(RecordImagePage);

    RecordVideoPage = new QWidget(this);
    RecordVideoPage->setObjectName(QStringLiteral("RecordVideoPage"));
    auto *videoLayout = new QVBoxLayout(RecordVideoPage);
    videoLayout->setContentsMargins(30, 20, 30, 20);
    videoLayout->setSpacing(20);
    videoLayout->addLayout(makeTopBar(RecordVideoPage, toolButtonVBack, labelVideoTitle,
                                      comboBoxVDate, "toolButtonVBack", "labelVideoTitle",
                                      "comboBoxVDate"));
    widgetThumbnailVideo = new ScrollAreaThumbnail(RecordVideoPage);
    widgetThumbnailVideo->setObjectName(QStringLiteral("widgetThumbnailVideo"));
    videoLayout->addWidget(widgetThumbnailVideo, 1);
    videoLayout->addLayout(makeButtonBar(RecordVideoPage, pushButtonVideoDel, pushButtonVDICOMSend,
                                         "pushButtonVideoDel", "pushButtonVDICOMSend"));
    addWidget(RecordVideoPage);

    // Needs all labels, buttons and date boxes to exist, as it writes to every one of them.
    retranslateUi();
    setCurrentIndex(0);
    // Connects the on_<object>_<signal> slots by object name, so renaming a widget or a slot
    // silently breaks its connection. It must come last: the children need their names, and
    // filling the date boxes earlier would otherwise run applyFilter on grids not created yet.
    QMetaObject::connectSlotsByName(this);
}

void DiagnosticRecordPage::retranslateUi()
{
    labelPhoto->setText(tr("Photo"));
    // The two count texts here are only placeholders; updateCounts replaces them with the real
    // numbers.
    labelPhotoCount->setText(tr("1080 Sheets"));
    labelVideo->setText(tr("Video"));
    labelVideoCount->setText(tr("1080 Paragraph"));
    toolButtonPBack->setText(tr("Back"));
    labelPhotoTitle->setText(tr("Photo"));
    toolButtonVBack->setText(tr("Back"));
    labelVideoTitle->setText(tr("Video"));
    // Changing item texts leaves the current index alone, so a new language does not run the
    // filter again.
    for (QComboBox *date : {comboBoxPDate, comboBoxVDate}) {
        date->setItemText(0, tr("Today"));
        date->setItemText(1, tr("Last week"));
        date->setItemText(2, tr("Last month"));
        date->setItemText(3, tr("All"));
    }
    pushButtonImageDel->setText(tr("Delete"));
    pushButtonIDICOMSend->setText(tr("Send"));
    pushButtonVideoDel->setText(tr("Delete"));
    pushButtonVDICOMSend->setText(tr("Send"));
}

void DiagnosticRecordPage::setExamination(const Examination &examination)
{
    // The same examination again (its patient's stored edit): what is shown
    // stays; what is sent from now on carries the stored edit.
    const bool same = examination.number == exam_.number && examination.uuid() == exam_.uuid();
    exam_ = examination;
    if (same)
        return;
    // Drops a grid answer still under way for the previous patient. Setting gridShown_ equal to it
    // marks the emptied grids as up to date, with no answer outstanding.
    ++gridQuery_;
    gridShown_ = gridQuery_;
    setCurrentWidget(RecordTypePage);
    for (ScrollAreaThumbnail *grid : {widgetThumbnailPhoto, widgetThumbnailVideo}) {
        grid->clear();
        grid->setOwner(exam_.uuid());
    }
    // The old counts go at once, before the query, so they are never shown beside the new patient
    // while the store is working.
    lists_ = RecordLists();
    updateCounts();
    refreshRecords();
}

void DiagnosticRecordPage::refreshRecords()
{
    // Each refresh takes its own number, and show keeps it by value. If refresh 7 is still out
    // when refresh 8 starts, the answer to 7 finds countQuery_ at 8 and does nothing.
    const quint64 query = ++countQuery_;
    const auto show = [this, query](const QList<Record> &records) {
        if (query != countQuery_)
            return; // a newer refresh (or another patient) came meanwhile
        lists_ = RecordLists::of(records);
        updateCounts();
        // Equal to countQuery_ only once the latest refresh has been shown; set before the signal,
        // so receivers already see it.
        countsShown_ = query;
        emit recordsShown();
    };
    if (!exam_.isOpen()) {
        // With nobody open there is nothing to ask, so the empty result is shown immediately and
        // recordsShown is emitted before this method returns.
        show(QList<Record>());
        return;
    }
    // A failed query shows no records.
    PatientStore::records(exam_.uuid(), QDate(), this,
                          [show](bool, const QList<Record> &records) { show(records); });
}

void DiagnosticRecordPage::updateCounts()
{
    // The width of 0 means no padding, so 7 files give "7 Sheets".
    labelPhotoCount->setText(tr("%1 Sheets").arg(lists_.photoFiles.size(), 0, 10, QLatin1Char(' ')));
    labelVideoCount->setText(tr("%1 Paragraph").arg(lists_.videoFiles.size(), 0, 10, QLatin1Char(' ')));
}

void DiagnosticRecordPage::setTodayFunction(std::function<QDate()> today)
{
    // An empty function brings back the system date, see filterDate. Only the date filter uses it;
    // recordAttributes takes the system date directly.
    today_ = std::move(today);
}

void DiagnosticRecordPage::setSendTimeouts(int associationSeconds, int answerSeconds)
{
    // Copied into the endpoint when a send gets that far, so a change does not reach files already
    // travelling.
    associationTimeout_ = associationSeconds;
    answerTimeout_ = answerSeconds;
}

QDate DiagnosticRecordPage::filterDate(int index) const
{
    return filterStart(index, today_ ? today_() : QDate::currentDate());
}

QDate DiagnosticRecordPage::filterStart(int index, const QDate &today)
{
    // Turns a date box index into the date handed to the store. For 31 March, index 0 gives 30
    // March and 1 gives 24 March; 2 gives the last day of February, because addMonths falls back
    // to the end of a shorter month. Any other index gives a null date, the value refreshRecords
    // passes to count all records.
    switch (index) {
    case 0:
        return today.addDays(-1);
    case 1:
        return today.addDays(-7);
    case 2:
        return today.addMonths(-1);
    default:
        return QDate();
    }
}

void DiagnosticRecordPage::applyFilter(ScrollAreaThumbnail *grid, bool video, int index)
{
    // The counter is shared by both grids, so opening the video folder also drops a photo answer
    // still on its way. The grid is emptied right away and fills again when the answer comes.
    const quint64 query = ++gridQuery_;
    grid->clear();
    grid->setOwner(exam_.uuid());
    const auto show = [this, query, grid, video](const QList<Record> &records) {
        if (query != gridQuery_)
            return; // another filter, folder or patient came meanwhile
        const RecordLists lists = RecordLists::of(records);
        if (video)
            grid->setRecords(lists.videoFiles, lists.videoTimes, true);
        else
            grid->setRecords(lists.photoFiles, lists.photoTimes, true);
        // Checked again in case a newer query was started while the tiles were being set;
        // recordsShown is then left to that one.
        if (query != gridQuery_)
            return;
        gridShown_ = query;
        emit recordsShown();
    };
    if (!exam_.isOpen()) {
        show(QList<Record>());
        return;
    }
    PatientStore::records(exam_.uuid(), filterDate(index), this,
                          [show](bool, const QList<Record> &records) { show(records); });
}

QHash<QString, DicomAttributes>
DiagnosticRecordPage::recordAttributes(const Examination &examination, const QList<Record> &stored,
                                       const QStringList &sent)
{
    // Every record of the patient, not only the ones sent, so the instance
    // numbers and the examinations' first captures stay the same whatever is
    // sent. An examination day taken from the worklist is filed under the
    // ordered study.
    const QList<DicomRecord> records = Examination::dicomRecords(stored);
    // Only the days on which a sent file was captured are collected, and just those are passed on
    // for the examinations. Sending two photos of one day and a third of another gives two days.
    QSet<QDate> days;
    for (const DicomRecord &record : records) {
        if (sent.contains(record.file))
            days.insert(record.time.date());
    }
    const QList<DicomAttributes> attributes = DicomStudy::recordAttributes(
        examination.dicomPatient(QDate::currentDate()), records,
        examination.dicomExaminations(stored, days, this));
    QHash<QString, DicomAttributes> byFile;
    // Relies on attributes having one entry per record in the same order. If a file occurs twice,
    // the later record's attributes win.
    for (int i = 0; i < records.size(); ++i)
        byFile.insert(records.at(i).file, attributes.at(i));
    return byFile;
}

void DiagnosticRecordPage::on_toolButtonPhoto_clicked()
{
    setCurrentWidget(RecordImagePage);
    // Opening the folder starts at the first filter entry. Setting an index that is already
    // current emits nothing, so the slot is called directly; from another entry, say 3, the change
    // itself runs it. Either way there is exactly one query.
    if (comboBoxPDate->currentIndex() == 0)
        on_comboBoxPDate_currentIndexChanged(0);
    else
        comboBoxPDate->setCurrentIndex(0);
}

void DiagnosticRecordPage::on_toolButtonVideo_clicked()
{
    setCurrentWidget(RecordVideoPage);
    // The same choice as for photos: a direct call when the index is already 0, otherwise the
    // change of index starts the query.
    if (comboBoxVDate->currentIndex() == 0)
        on_comboBoxVDate_currentIndexChanged(0);
    else
        comboBoxVDate->setCurrentIndex(0);
}

void DiagnosticRecordPage::on_toolButtonPBack_clicked()
{
    setCurrentWidget(RecordTypePage);
    // Records may have been deleted in the grid or captured meanwhile, so the folder counts are
    // read again on the way back.
    refreshRecords();
}

void DiagnosticRecordPage::on_comboBoxPDate_currentIndexChanged(int index)
{
    applyFilter(widgetThumbnailPhoto, false, index);
}

void DiagnosticRecordPage::on_toolButtonVBack_clicked()
{
    setCurrentWidget(RecordTypePage);
    refreshRecords();
}

void DiagnosticRecordPage::on_comboBoxVDate_currentIndexChanged(int index)
{
    applyFilter(widgetThumbnailVideo, true, index);
}

void DiagnosticRecordPage::slot_widgetThumbnailPhoto_SelectionChanged(QStringList file)
{
    pushButtonImageDel->setEnabled(!file.isEmpty());
    pushButtonIDICOMSend->setEnabled(!file.isEmpty());
}

void DiagnosticRecordPage::slot_widgetThumbnailPhoto_Store(QString file)
{
    // A tile's own store request goes the same way as the button, as a list of one file, whatever
    // else is selected.
    send(QStringList{file}, false);
}

void DiagnosticRecordPage::slot_widgetThumbnailVideo_SelectionChanged(QStringList file)
{
    pushButtonVideoDel->setEnabled(!file.isEmpty());
    pushButtonVDICOMSend->setEnabled(!file.isEmpty());
}

void DiagnosticRecordPage::slot_widgetThumbnailVideo_Store(QString file)
{
    send(QStringList{file}, true);
}

void DiagnosticRecordPage::deleteSelected(ScrollAreaThumbnail *grid)
{
    // The selection is taken before the question, so exactly these files are deleted even if it
    // changes while the box is open.
    const QStringList files = grid->selectedFiles();
    if (files.isEmpty())
        return;
    // The number is compared instead of the uuid, so closing and reopening the same patient during
    // the question also cancels the deletion.
    const quint64 number = exam_.number;
    if (!ZMessageBox::question(this, tr("Confirm"), tr("Delete records?")))
        return;
    // The answer is about the patient the question was asked over.
    if (exam_.number != number)
        return;
    grid->deleteRecords(files);
}

void DiagnosticRecordPage::on_pushButtonImageDel_clicked()
{
    deleteSelected(widgetThumbnailPhoto);
}

void DiagnosticRecordPage::on_pushButtonIDICOMSend_clicked()
{
    send(widgetThumbnailPhoto->selectedFiles(), false);
}

void DiagnosticRecordPage::on_pushButtonVideoDel_clicked()
{
    deleteSelected(widgetThumbnailVideo);
}

void DiagnosticRecordPage::on_pushButtonVDICOMSend_clicked()
{
    send(widgetThumbnailVideo->selectedFiles(), true);
}

void DiagnosticRecordPage::send(const QStringList &files, bool video)
{
    if (files.isEmpty() || !exam_.isOpen())
        return;
    // The examination the user asked over; the waits below let other events
    // run, and they may open another patient meanwhile: then nothing is sent.
    const Examination examination = exam_;
    const QString question =
        files.size() == 1 ? tr("Store this record to PACS?") : tr("Store these records to PACS?");
    if (!ZMessageBox::question(this, tr("Confirm"), question) || exam_.number != examination.number)
        return;

    // Each file is sent as the patient its stored row names, at its row's
    // time; a file without a row of his is not sent.
    QList<Record> stored;
    // This form of the query fills stored and returns the success directly. All dates are read,
    // since a file shown under any filter must be found and the attributes need the patient's
    // whole set.
    if (!PatientStore::records(examination.uuid(), QDate(), this, &stored)) {
        ZMessageBox::information(this, tr("Remind"), tr("Failed to operate C-Store"));
        return;
    }
    if (exam_.number != examination.number)
        return;
    QStringList storedFiles;
    for (const Record &record : qAsConst(stored))
        storedFiles << record.file;
    QStringList sendable;
    QStringList kept;
    for (const QString &file : files) {
        // Splits the request while keeping the user's order: sendable goes on, kept holds bare
        // file names for the message. Of three files with one lacking a row, two are sent and one
        // is named.
        if (storedFiles.contains(file))
            sendable << file;
        else
            kept << QFileInfo(file).fileName();
    }
    if (!kept.isEmpty()) {
        qDebug() << "records not sent, not stored for the patient shown:" << kept;
        // This box lets events run as well; a change of patient during it is caught by the number
        // check further down, before anything is sent.
        ZMessageBox::information(
            this, tr("Warning"),
            tr("These records are not stored for this patient and were not sent:") +
                QLatin1Char('\n') + kept.join(QLatin1Char('\n')));
    }
    if (sendable.isEmpty())
        return;
    PacsEndpoint endpoint = PacsEndpoint::configuredStore();
    endpoint.associationTimeout = associationTimeout_;
    endpoint.answerTimeout = answerTimeout_;
    // Worked out here, before sending starts, so that the sending function needs only its own
    // copies and no access to the page.
    const QHash<QString, DicomAttributes> attributes =
        recordAttributes(examination, stored, sendable);
    if (exam_.number != examination.number)
        return;

    // The files travel on the sender's thread, one after another; the modal
    // box shows which one and offers to stop, while the window keeps
    // painting.
    SendProgressDialog progress(this);
    RecordSender sender;
    // Written by the finished handler through a reference; it outlives that use because exec()
    // below keeps this method running.
    QString outcome;
    connect(&sender, &RecordSender::fileStarted, &progress, &SendProgressDialog::setFile);
    connect(&progress, &SendProgressDialog::cancelRequested, &sender, &RecordSender::cancel);
    // The result text is stored before accept() ends the modal loop, so it is ready for the
    // closing message. Inside the handler stored is the signal's number and hides the list of rows
    // of the same name.
    connect(&sender, &RecordSender::finished, &progress,
            [&outcome, &progress](bool ok, int stored, int total, bool cancelled,
                                  const QString &error) {
                outcome = SendProgressDialog::outcomeText(ok, stored, total, cancelled, error);
                progress.accept();
            });
    AppCursor::set(Qt::BusyCursor);
    // The function runs on the sender's thread, so endpoint, attributes and video are captured by
    // value; it must not use the page, its widgets or exam_.
    sender.start(sendable, [endpoint, attributes, video](const QString &file,
                                                         const std::atomic<bool> *cancel) {
        const DicomAttributes own = attributes.value(file);
        // The cancel flag is handed on to the transfer itself, which lets a stop request reach a
        // file already being sent and not just the gap between two files.
        return video ? ZDicom::sendVideo(endpoint, file, own, cancel)
                     : ZDicom::sendImage(endpoint, file, own, cancel);
    });
    // Blocks here until the box closes, while its own event loop keeps delivering the sender's
    // signals. sender is declared after progress and is therefore destroyed first.
    progress.exec();
    AppCursor::set(Qt::ArrowCursor);

    ZMessageBox::information(this, tr("Remind"), outcome);
}

void DiagnosticRecordPage::slot_retranslate()
{
    retranslateUi();
    // Must follow retranslateUi, which has just put the placeholder texts into the count labels;
    // the numbers come from lists_ without a new query.
    updateCounts();
}
