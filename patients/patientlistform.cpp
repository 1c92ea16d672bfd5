/*
 * Searches the stored patients by the criteria on the left and lists the matches in a table on the
 * right, where one can be opened or deleted. The uuids of all matches go into listed_, whose index
 * equals the table row, while their summaries are read in portions as rows come near the view.
 * Table cells are kept for the rows from first_ to last_, a window that follows scrolling.
 * listedSearch_ lets answers that belong to a replaced list be dropped, and reading_ keeps a
 * second read of summaries from starting beside a running one.
 */
#include "patients/patientlistform.h"

#include "app/utilhelper.h"
#include "patients/patientstore.h"
#include "patients/record.h"
#include "shell/zmessagebox.h"

#include <QCheckBox>
#include <QColor>
#include <QDateTime>
#include <QComboBox>
#include <QDateEdit>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHash>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSpacerItem>
#include <QStyle>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {
// This is also the form in which search() passes dates on, since it takes the text of the date
// inputs. Changing it changes the query and not just the display.
const QString dateFormat = QStringLiteral("yyyy-MM-dd");
// setHeaderLabels() lists its texts in this same order, so a column that is added or moved here
// must be added or moved there too.
enum Column
{
    ColumnId = 0,
    ColumnName = 1,
    ColumnGender = 2,
    ColumnBirthday = 3,
    ColumnInspection = 4,
    ColumnRemarks = 5,
    ColumnUuid = 6,
    ColumnCount = 7
};
} // namespace

// Sets up the table that setupUi() has created. No search is started here, so the list stays empty
// until search() runs for the first time.
PatientListForm::PatientListForm(QWidget *parent) : QWidget(parent)
{
    setupUi();
    connect(UtilHelper::instance(), &UtilHelper::retranslate, this,
            &PatientListForm::slot_retranslate);
    connect(UtilHelper::instance(), &UtilHelper::nameformat_changed, this,
            &PatientListForm::reorderNames);

    QTableWidget *table = tableWidgetPatientInfo;
    table->setColumnCount(ColumnCount);
    // Needs the column count set above: QTableWidget ignores labels for columns that do not exist.
    setHeaderLabels();
    table->setColumnWidth(ColumnId, 180);
    table->setColumnWidth(ColumnName, 180);
    table->setColumnWidth(ColumnGender, 100);
    table->setColumnWidth(ColumnBirthday, 140);
    table->setColumnWidth(ColumnInspection, 300);
    // The remarks take the width that the other columns leave, which matters because the
    // horizontal scroll bar is switched off below.
    table->horizontalHeader()->setSectionResizeMode(ColumnRemarks, QHeaderView::Stretch);
    table->setColumnHidden(ColumnUuid, true);
    table->setFrameShape(QFrame::NoFrame);
    table->setShowGrid(false);
    table->verticalHeader()->setVisible(false);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    table->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    table->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    table->horizontalHeader()->setHighlightSections(false);
    // A table paints on its viewport, so the filter has to sit there, not on the table itself, to
    // see the paint and resize events.
    table->viewport()->installEventFilter(this);
    connect(table->verticalScrollBar(), &QScrollBar::valueChanged, this,
            &PatientListForm::fillVisibleRows);

    // The hidden criteria keep their starting values, "All" and an unticked box, so they do not
    // narrow a search unseen.
    if (UtilHelper::productType() == 2) {
        labelGender->hide();
        comboBoxGender->hide();
        checkBoxBirthday->hide();
        dateEditBirthday->hide();
        table->setColumnHidden(ColumnGender, true);
        table->setColumnHidden(ColumnBirthday, true);
    }
}

void PatientListForm::setupUi()
{
    setObjectName(QStringLiteral("PatientListForm"));
    auto *mainLayout = new QHBoxLayout(this);
    mainLayout->setObjectName(QStringLiteral("horizontalLayout"));
    mainLayout->setContentsMargins(0, 0, 0, 0);
    mainLayout->setSpacing(0);

    widgetSearch = new QWidget(this);
    widgetSearch->setObjectName(QStringLiteral("widgetSearch"));
    widgetSearch->setFixedWidth(400);
    auto *searchLayout = new QVBoxLayout(widgetSearch);
    searchLayout->setContentsMargins(30, 20, 30, 20);
    searchLayout->setSpacing(10);
    labelListPatient = new QLabel(widgetSearch);
    labelListPatient->setObjectName(QStringLiteral("labelListPatient"));
    searchLayout->addWidget(labelListPatient);

    auto *grid = new QGridLayout;
    grid->setObjectName(QStringLiteral("gridLayoutSearch"));
    grid->setVerticalSpacing(8);
    labelIDNumber = new QLabel(widgetSearch);
    labelIDNumber->setObjectName(QStringLiteral("labelIDNumber"));
    lineEditIDNumber = new QLineEdit(widgetSearch);
    lineEditIDNumber->setObjectName(QStringLiteral("lineEditIDNumber"));
    labelName = new QLabel(widgetSearch);
    labelName->setObjectName(QStringLiteral("labelName"));
    lineEditName = new QLineEdit(widgetSearch);
    lineEditName->setObjectName(QStringLiteral("lineEditName"));
    labelGender = new QLabel(widgetSearch);
    labelGender->setObjectName(QStringLiteral("labelGender"));
    comboBoxGender = new QComboBox(widgetSearch);
    comboBoxGender->setObjectName(QStringLiteral("comboBoxGender"));
    // All, then the genders in their stored order.
    for (int i = 0; i <= Patient::UnknownGender + 1; ++i)
        comboBoxGender->addItem(QString());
    checkBoxBirthday = new QCheckBox(widgetSearch);
    checkBoxBirthday->setObjectName(QStringLiteral("checkBoxBirthday"));
    dateEditBirthday = new QDateEdit(widgetSearch);
    dateEditBirthday->setObjectName(QStringLiteral("dateEditBirthday"));
    dateEditBirthday->setDisplayFormat(dateFormat);
    dateEditBirthday->setCalendarPopup(true);
    dateEditBirthday->setDate(QDate::currentDate());
    checkBoxDateExam = new QCheckBox(widgetSearch);
    checkBoxDateExam->setObjectName(QStringLiteral("checkBoxDateExam"));
    dateEditExamDate = new QDateEdit(widgetSearch);
    dateEditExamDate->setObjectName(QStringLiteral("dateEditExamDate"));
    dateEditExamDate->setDisplayFormat(dateFormat);
    dateEditExamDate->setCalendarPopup(true);
    dateEditExamDate->setDate(QDate::currentDate());

    grid->addWidget(labelIDNumber, 0, 0);
    grid->addWidget(lineEditIDNumber, 1, 0);
    grid->addWidget(labelName, 2, 0);
    grid->addWidget(lineEditName, 3, 0);
    grid->addWidget(labelGender, 4, 0);
    grid->addWidget(comboBoxGender, 5, 0);
    grid->addWidget(checkBoxBirthday, 6, 0);
    grid->addWidget(dateEditBirthday, 7, 0);
    grid->addWidget(checkBoxDateExam, 8, 0);
    grid->addWidget(dateEditExamDate, 9, 0);
    searchLayout->addLayout(grid);
    searchLayout->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding));
    mainLayout->addWidget(widgetSearch);

    widgetPatientList = new QWidget(this);
    widgetPatientList->setObjectName(QStringLiteral("widgetPatientList"));
    auto *listLayout = new QVBoxLayout(widgetPatientList);
    listLayout->setContentsMargins(30, 20, 30, 20);
    listLayout->setSpacing(10);
    labelListPatient_2 = new QLabel(widgetPatientList);
    labelListPatient_2->setObjectName(QStringLiteral("labelListPatient_2"));
    listLayout->addWidget(labelListPatient_2);
    tableWidgetPatientInfo = new QTableWidget(widgetPatientList);
    tableWidgetPatientInfo->setObjectName(QStringLiteral("tableWidgetPatientInfo"));
    listLayout->addWidget(tableWidgetPatientInfo);
    auto *buttons = new QHBoxLayout;
    buttons->setObjectName(QStringLiteral("horizontalLayoutButtons"));
    buttons->setSpacing(20);
    buttons->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    pushButtonDel = new QPushButton(widgetPatientList);
    pushButtonDel->setObjectName(QStringLiteral("pushButtonDel"));
    pushButtonOpen = new QPushButton(widgetPatientList);
    pushButtonOpen->setObjectName(QStringLiteral("pushButtonOpen"));
    buttons->addWidget(pushButtonDel);
    buttons->addWidget(pushButtonOpen);
    listLayout->addLayout(buttons);
    mainLayout->addWidget(widgetPatientList);

    // The gender items were added without a text and get it here.
    retranslateUi();
    // Comes last for a reason: filling the gender choice and setting today's dates emit signals,
    // and the slots for them would tick both date boxes and start searches before the form is
    // complete.
    QMetaObject::connectSlotsByName(this);
}

void PatientListForm::retranslateUi()
{
    labelListPatient->setText(tr("List of Patient"));
    labelListPatient_2->setText(tr("List of Patient"));
    labelIDNumber->setText(tr("ID number"));
    labelName->setText(tr("Name"));
    labelGender->setText(tr("Gender"));
    comboBoxGender->setItemText(0, tr("All"));
    // "All" takes item 0, so a gender sits one place below its value: value 0 is item 1. search()
    // subtracts the one again, which turns "All" into -1.
    for (int gender = Patient::Male; gender < Patient::UnknownGender; ++gender)
        comboBoxGender->setItemText(gender + 1, Patient::genderText(gender));
    comboBoxGender->setItemText(Patient::UnknownGender + 1, tr("Unknown"));
    checkBoxBirthday->setText(tr("Date of Birth"));
    checkBoxDateExam->setText(tr("Date of Examination"));
    pushButtonDel->setText(tr("Delete"));
    pushButtonOpen->setText(tr("Open"));
}

// Kept apart from retranslateUi(), which setupUi() calls before the table has its columns. Whoever
// changes the language has to call both.
void PatientListForm::setHeaderLabels()
{
    tableWidgetPatientInfo->setHorizontalHeaderLabels(
        {tr("ID number"), tr("Name"), tr("Gender"), tr("Date of Birth"), tr("Date of Inspection"),
         tr("Remarks"), QStringLiteral("uuid")});
}

// The two requests must go out in this order: the summaries are used only when the list of the
// same search is already in place, so they count on the uuids being answered first.
void PatientListForm::search()
{
    PatientFilter filter;
    filter.name = lineEditName->text();
    filter.idNumber = lineEditIDNumber->text();
    // The gender choice offers "all" first.
    filter.gender = comboBoxGender->currentIndex() - 1;
    // An unticked box leaves its field in the filter at the default, whatever date the input next
    // to it shows.
    if (checkBoxBirthday->isChecked())
        filter.birthday = dateEditBirthday->text();
    if (checkBoxDateExam->isChecked())
        filter.recordDay = dateEditExamDate->text();

    // The order of every matching patient comes at once; what the rows show
    // is read for the first screens with it and for the others when they
    // come into view.
    const int search = ++searches_;
    // When the order cannot be read, the former list stays. The summaries requested below are then
    // dropped too, because listedSearch_ never takes this search's number.
    PatientStore::searchUuids(filter, this,
                              [this, search, filter](bool ok, const QStringList &uuids) {
                                  if (ok)
                                      listOrder(search, filter, uuids);
                              });
    // The lower bound of 1 prevents a division by zero. A viewport 600 high with rows of 30 gives
    // 600 / 30 + 1 = 21 rows, the last perhaps cut off, so 3 * 21 = 63 summaries are requested. At
    // a height of 300 it would be 3 * 11 = 33, and the minimum of 40 applies.
    const int rowHeight = qMax(1, tableWidgetPatientInfo->verticalHeader()->defaultSectionSize());
    const int rowsInView = tableWidgetPatientInfo->viewport()->height() / rowHeight + 1;
    PatientStore::searchFirst(filter, qMax(40, 3 * rowsInView), this,
                              [this, search](bool ok, const QList<PatientSummary> &patients) {
                                  if (search != listedSearch_)
                                      return;
                                  // Ends the read that listOrder() announced, whether it succeeded
                                  // or not. Because nullptr is passed below, a row missing from
                                  // this answer stays unread, and fillVisibleRows() asks for it by
                                  // uuid.
                                  reading_ = false;
                                  if (ok)
                                      takeSummaries(patients, 0, patients.size() - 1, nullptr);
                                  fillVisibleRows();
                              });
}

// Replaces the whole list. The table is emptied before listed_ changes, so that no cell of the
// former list is left beside a new uuid.
void PatientListForm::listOrder(int search, const PatientFilter &filter, const QStringList &uuids)
{
    QTableWidget *table = tableWidgetPatientInfo;
    table->clearContents();
    table->setRowCount(0);
    // A last_ below first_ says that no row has cells, so the loops over the window do nothing.
    first_ = 0;
    last_ = -1;

    listed_.clear();
    // The entries start with a uuid alone. Opening and deleting need no more than that, so they
    // work on a row whose summary has not arrived yet.
    listed_.resize(uuids.size());
    for (int row = 0; row < uuids.size(); ++row)
        listed_[row].summary.patient.uuid = uuids.at(row);
    listedFilter_ = filter;
    listedSearch_ = search;
    // The first rows are on their way already.
    reading_ = true;
    // The rows come back after listed_, the filter and reading_ are set, because fillVisibleRows()
    // uses all three and may run at any paint from here on.
    table->setRowCount(listed_.size());
    // The selection went with the old rows; a click on a new row enables both buttons again.
    pushButtonDel->setEnabled(false);
    pushButtonOpen->setEnabled(false);
}

// Matches by uuid and not by position, because rows may have moved and patients may be missing
// from the answer. The range just limits the walk and may reach beyond either end of the list.
void PatientListForm::takeSummaries(const QList<PatientSummary> &patients, int from, int to,
                                    const QStringList *requested)
{
    // Holds pointers into patients, which are good for this call only; the summaries are copied
    // into listed_ below.
    QHash<QString, const PatientSummary *> byUuid;
    for (const PatientSummary &summary : patients)
        byUuid.insert(summary.patient.uuid, &summary);
    for (int row = qMax(0, from); row <= to && row < listed_.size(); ++row) {
        Row &entry = listed_[row];
        if (entry.read)
            continue;
        const PatientSummary *found = byUuid.value(entry.summary.patient.uuid);
        if (found)
            entry.summary = *found;
        // A requested patient missing from the answer counts as read as well. If A, B and C were
        // requested and only A and C came back, B keeps his bare uuid; left unread, he would be
        // requested again after every answer, without end.
        if (found || (requested && requested->contains(entry.summary.patient.uuid)))
            entry.read = true;
    }
}

// Expects a row whose summary has been read. setItem() hands each item to the table, which deletes
// the one it held in that place before.
void PatientListForm::putRow(int row)
{
    QTableWidget *table = tableWidgetPatientInfo;
    const PatientSummary &summary = listed_.at(row).summary;
    const Patient &patient = summary.patient;
    auto put = [table, row](int column, const QString &text) {
        auto *item = new QTableWidgetItem(text);
        item->setTextAlignment(Qt::AlignCenter);
        table->setItem(row, column, item);
    };
    put(ColumnId, patient.idNumber);
    // An ID several patients share (from before IDs were checked, or stored
    // on purpose) is marked, so the patients can be told apart and corrected.
    if (summary.sameIdCount > 0) {
        QTableWidgetItem *id = table->item(row, ColumnId);
        id->setIcon(style()->standardIcon(QStyle::SP_MessageBoxWarning));
        id->setForeground(QColor(0xc0, 0x20, 0x20));
        id->setToolTip(tr("%n other patient(s) have this ID number.", "", summary.sameIdCount));
    }
    put(ColumnName,
        patient.displayName(UtilHelper::instance()->nameLastFirst()));
    put(ColumnGender, Patient::genderText(patient.gender));
    put(ColumnBirthday, patient.birthday);
    // The time of his newest record to the second (it is kept to the
    // millisecond); a time in another form is shown as kept.
    const QDateTime newest = QDateTime::fromString(summary.lastRecordTime, Record::timeFormat());
    // An empty time does not parse either, so it takes the second branch and the cell stays empty.
    put(ColumnInspection, newest.isValid() ? newest.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"))
                                           : summary.lastRecordTime);
    put(ColumnRemarks, patient.remark);
    // The column is hidden, but its cell has a use: fillVisibleRows() takes it as the sign that
    // the row has been filled.
    put(ColumnUuid, patient.uuid);
}

// Works out the window of rows around the view, deletes the cells outside it, fills the rows whose
// summaries are known and requests the missing ones. A repeated call without scrolling finds
// nothing left to fill. That matters, because filling cells leads to another paint and so to
// another call.
void PatientListForm::fillVisibleRows()
{
    QTableWidget *table = tableWidgetPatientInfo;
    const int count = qMin(table->rowCount(), listed_.size());
    int first = 0;
    int last = -1;
    if (count > 0) {
        // A screen's worth of rows beyond each edge, so that scrolling by a
        // page finds its cells ready. A table that has no height yet (not
        // laid out) shows its first row.
        const int height = table->viewport()->height();
        // rowAt() gives -1 where there is no row, as below the end of a short list; the bottom
        // then counts as the last row. With 100 rows and 30 to 49 in view, shown is 20 and the
        // window is 10 to 69. With 0 to 19 in view it is 0 to 39.
        const int top = table->rowAt(0);
        const int bottom = height > 0 ? table->rowAt(height - 1) : top;
        const int shown = qMax(1, (bottom < 0 ? count - 1 : bottom) - qMax(0, top) + 1);
        first = qMax(0, (top < 0 ? 0 : top) - shown);
        last = qMin(count - 1, (bottom < 0 ? count - 1 : bottom) + shown);
    }
    for (int row = first_; row <= last_ && row < count; ++row) {
        if (row >= first && row <= last)
            continue;
        // takeItem() passes ownership to the caller, and deleting the null pointer of an empty
        // cell does nothing. The summaries stay in listed_, so scrolling back needs no new read.
        for (int column = 0; column < ColumnCount; ++column)
            delete table->takeItem(row, column);
    }
    // The two row numbers remember where the unread rows lie, so that takeSummaries() need not
    // walk the whole list.
    QStringList unread;
    int firstUnread = -1;
    int lastUnread = -1;
    for (int row = first; row <= last; ++row) {
        if (!listed_.at(row).read) {
            unread << listed_.at(row).summary.patient.uuid;
            if (firstUnread < 0)
                firstUnread = row;
            lastUnread = row;
        } else if (!table->item(row, ColumnUuid)) {
            putRow(row);
        }
    }
    // Stored before the early return, because the cells already match the new window even when no
    // read follows.
    first_ = first;
    last_ = last;
    // One read at a time: rows passed over now are requested when the running read has answered,
    // or at a later paint.
    if (unread.isEmpty() || reading_)
        return;

    reading_ = true;
    const int search = listedSearch_;
    // The answer is looked for from 16 rows above the first requested one. A row requested at 40
    // that two deletions have moved to 38 is still found, since the walk starts at 24.
    auto done = [this, search, unread, firstUnread,
                 lastUnread](bool ok, const QList<PatientSummary> &patients) {
        // Another list has taken over. reading_ now tells about the read for that list and must
        // not be cleared from here.
        if (search != listedSearch_)
            return;
        reading_ = false;
        // A failed read leaves the rows empty; the next paint tries again.
        if (!ok)
            return;
        // Rows may have moved up meanwhile by deleted patients.
        takeSummaries(patients, firstUnread - 16, lastUnread, &unread);
        // Fills the rows that have just got their summaries and requests those that scrolled into
        // the window during the wait.
        fillVisibleRows();
    };
    // Uses the filter that the list was made with, not the inputs, which may have changed since.
    PatientStore::searchAmong(listedFilter_, unread, this, done);
}

bool PatientListForm::eventFilter(QObject *watched, QEvent *event)
{
    // Before the table paints or after it changed its size, the rows in view
    // get their cells.
    if (watched == tableWidgetPatientInfo->viewport() &&
        (event->type() == QEvent::Paint || event->type() == QEvent::Resize))
        fillVisibleRows();
    // The event is passed on and not consumed, so the table still paints and lays itself out after
    // its cells are ready.
    return QWidget::eventFilter(watched, event);
}

// Rows outside the window have no cell to change; they get the new order when putRow() fills them.
void PatientListForm::reorderNames()
{
    const bool lastFirst = UtilHelper::instance()->nameLastFirst();
    for (int row = first_; row <= last_ && row < tableWidgetPatientInfo->rowCount(); ++row) {
        QTableWidgetItem *item = tableWidgetPatientInfo->item(row, ColumnName);
        const Patient &patient = listed_.at(row).summary.patient;
        if (item)
            item->setText(patient.displayName(lastFirst));
    }
}

void PatientListForm::on_pushButtonOpen_clicked()
{
    // currentRow() is -1 when no row is current. The other two comparisons keep the index inside
    // both the table and listed_.
    const int row = tableWidgetPatientInfo->currentRow();
    if (row < 0 || row >= tableWidgetPatientInfo->rowCount() || row >= listed_.size())
        return;
    emit openPatient(listed_.at(row).summary.patient.uuid);
}

// The result tells whether the file paths could be read from the store; the outcome of the single
// removals does not enter into it.
bool PatientListForm::deleteRecordFiles(const QString &uuid)
{
    QStringList files;
    const bool listed = PatientStore::recordFiles(uuid, this, &files);

    // Both spellings are tried, because some file systems tell upper and lower case apart. The
    // suffix follows the full name: "a.mp4" leads to "a.mp4-thumbnail.bmp" and five more names.
    static const char *const thumbnails[] = {"-thumbnail.bmp", "-thumbnail.jpg", "-thumbnail.png",
                                             "-thumbnail.BMP", "-thumbnail.JPG", "-thumbnail.PNG"};
    for (const QString &file : qAsConst(files)) {
        UtilHelper::removeRecordPath(file, true);
        if (file.endsWith(QLatin1String(".mp4"))) {
            for (const char *suffix : thumbnails)
                UtilHelper::removeRecordPath(file + QLatin1String(suffix), true);
        }
    }
    return listed;
}

void PatientListForm::on_pushButtonDel_clicked()
{
    const int row = tableWidgetPatientInfo->currentRow();
    if (row < 0 || row >= tableWidgetPatientInfo->rowCount() || row >= listed_.size())
        return;
    // Copied before the question opens, because from then on the row number may come to mean
    // another patient.
    const QString uuid = listed_.at(row).summary.patient.uuid;

    if (!ZMessageBox::question(this, tr("Confirm"), tr("Are you sure to delete this patient?")))
        return;

    // The files go first, while the store can still be asked for this patient's paths. A failure
    // is reported but does not keep the patient from being removed.
    if (!deleteRecordFiles(uuid))
        ZMessageBox::information(this, tr("Warning"),
                                 tr("Failed to delete record file of this patient"));

    const bool failed = !PatientStore::remove(uuid, this);
    if (failed) {
        ZMessageBox::information(this, tr("Remind"), tr("Delete patient failed"));
        return;
    }
    // The table may have been rebuilt while this waited: remove the row that
    // holds this patient now, not the row index taken at the start.
    for (int r = 0; r < listed_.size(); ++r) {
        if (listed_.at(r).summary.patient.uuid != uuid)
            continue;
        // The rows below move up by one, and so do their cells.
        listed_.removeAt(r);
        // listed_ and the table lose the same row, so their indexes stay equal, and the window
        // follows its cells. With a window of 10 to 69, removing row 5 makes it 9 to 68 and
        // removing row 20 makes it 10 to 68.
        tableWidgetPatientInfo->removeRow(r);
        if (r < first_)
            --first_;
        if (r <= last_)
            --last_;
        fillVisibleRows();
        break;
    }
}

// Runs at each change of the text, so typing an ID of five characters starts five searches, each
// with its own number.
void PatientListForm::on_lineEditIDNumber_textChanged(QString)
{
    search();
}

void PatientListForm::on_lineEditName_textChanged(QString)
{
    search();
}

void PatientListForm::on_comboBoxGender_currentIndexChanged(int)
{
    search();
}

// Picking a date makes it a criterion. setChecked() does not emit clicked, so
// on_checkBoxBirthday_clicked() stays out of it and one search is started, not two.
void PatientListForm::on_dateEditBirthday_dateChanged(QDate)
{
    if (!checkBoxBirthday->isChecked())
        checkBoxBirthday->setChecked(true);
    search();
}

void PatientListForm::on_dateEditExamDate_dateChanged(QDate)
{
    if (!checkBoxDateExam->isChecked())
        checkBoxDateExam->setChecked(true);
    search();
}

// The counterpart to listOrder(), which disables both buttons: after a click there is a current
// row for them to act on.
void PatientListForm::on_tableWidgetPatientInfo_cellClicked(int, int)
{
    pushButtonDel->setEnabled(true);
    pushButtonOpen->setEnabled(true);
}

// The click has made the row current by now, and that is the row on_pushButtonOpen_clicked()
// reads.
void PatientListForm::on_tableWidgetPatientInfo_cellDoubleClicked(int, int)
{
    pushButtonDel->setEnabled(true);
    pushButtonOpen->setEnabled(true);
    on_pushButtonOpen_clicked();
}

// Gender texts and the tooltip of a shared ID are translated when putRow() runs, and a filled row
// is not filled again. The new search rebuilds the list and with it those texts.
void PatientListForm::slot_retranslate()
{
    retranslateUi();
    setHeaderLabels();
    search();
}

void PatientListForm::on_checkBoxBirthday_clicked()
{
    search();
}

// Unticking the box keeps the chosen date in its input but takes it out of the filter, so the list
// widens again.
void PatientListForm::on_checkBoxDateExam_clicked()
{
    search();
}
