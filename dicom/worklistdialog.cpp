/*
 * Shows the worklist of a chosen day in a table and lets the user take one item from it.
 * startQuery() copies the settings and inputs into a Run and hands it to the job query_, whose
 * work function touches nothing but that Run. finish() then fills items_ and the table in the same
 * order, so a row number is also the index into items_; take() relies on this when it copies the
 * chosen item and accepts the dialog. A query reports its end with queryFinished, sent by finish()
 * or, when it is stopped or replaced, by cancelQuery().
 */
#include "dicom/worklistdialog.h"

#include "core/settings.h"
#include "shell/zmessagebox.h"

#include <QApplication>
#include <QCheckBox>
#include <QDateEdit>
#include <QDebug>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QTableWidget>
#include <QVBoxLayout>

// What a query thread and the dialog share; the thread keeps it alive when
// the dialog is gone before the answer.
struct WorklistDialog::Run
{
    // The endpoint and the query's inputs are set before the thread starts and not touched by the
    // dialog while it runs, so they need no lock.
    PacsEndpoint endpoint;
    WorklistQuery query;
    QList<WorklistItem> items;
    // The items and this result are written by the query thread and read in finish(), after the
    // query has returned.
    bool ok = false;
};

WorklistDialog::WorklistDialog(QWidget *parent) : MessageBoxBase(parent)
{
    setObjectName(QStringLiteral("WorklistDialog"));
    setTitle(tr("Worklist"));
    auto *layout = new QVBoxLayout(contentsWidget());
    layout->setContentsMargins(20, 20, 20, 20);

    auto *queryRow = new QHBoxLayout;
    auto *labelDate = new QLabel(tr("Scheduled date:"), contentsWidget());
    dateEdit = new QDateEdit(QDate::currentDate(), contentsWidget());
    dateEdit->setObjectName(QStringLiteral("dateEdit"));
    dateEdit->setCalendarPopup(true);
    dateEdit->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    labelDate->setBuddy(dateEdit);
    checkBoxStation = new QCheckBox(tr("Only this station"), contentsWidget());
    checkBoxStation->setObjectName(QStringLiteral("checkBoxStation"));
    pushButtonQuery = new QPushButton(tr("Query"), contentsWidget());
    pushButtonQuery->setObjectName(QStringLiteral("pushButtonQuery"));
    pushButtonStop = new QPushButton(tr("Stop"), contentsWidget());
    pushButtonStop->setObjectName(QStringLiteral("pushButtonStop"));
    // Stop is usable only while a query runs: startQuery() turns it on, finish() and cancelQuery()
    // turn it off.
    pushButtonStop->setEnabled(false);
    queryRow->addWidget(labelDate);
    queryRow->addWidget(dateEdit);
    queryRow->addWidget(checkBoxStation);
    queryRow->addStretch(1);
    queryRow->addWidget(pushButtonQuery);
    queryRow->addWidget(pushButtonStop);
    layout->addLayout(queryRow);

    // Named before it joins the dialog: the style sheet's rules for the
    // table reach its headers only when they are styled under that name.
    tableWidgetItems = new QTableWidget(0, 7);
    tableWidgetItems->setObjectName(QStringLiteral("tableWidgetItems"));
    // The headings follow the order of the cells built in finish(); a new column has to be added
    // in both places and in the column count above.
    tableWidgetItems->setHorizontalHeaderLabels({tr("Patient ID"), tr("Name"), tr("Birthday"),
                                                 tr("Sex"), tr("Accession Number"),
                                                 tr("Requested Procedure"), tr("Scheduled Time")});
    tableWidgetItems->setSelectionBehavior(QAbstractItemView::SelectRows);
    // One row at most can be selected, so the current row is enough for take() to know the item.
    tableWidgetItems->setSelectionMode(QAbstractItemView::SingleSelection);
    tableWidgetItems->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tableWidgetItems->verticalHeader()->hide();
    // Every column as wide as its heading and its values; the requested
    // procedure, the longest text, takes what is left.
    QHeaderView *header = tableWidgetItems->horizontalHeader();
    header->setSectionResizeMode(QHeaderView::ResizeToContents);
    header->setSectionResizeMode(ProcedureColumn, QHeaderView::Stretch);
    header->setStretchLastSection(false);
    header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    tableWidgetItems->setWordWrap(false);
    tableWidgetItems->setMinimumSize(940, 320);
    layout->addWidget(tableWidgetItems, 1);

    labelStatus = new QLabel(contentsWidget());
    labelStatus->setObjectName(QStringLiteral("labelStatus"));
    labelStatus->setWordWrap(true);
    // The server's answers and errors as they come, never read as markup.
    labelStatus->setTextFormat(Qt::PlainText);
    layout->addWidget(labelStatus);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    pushButtonOpen = new QPushButton(tr("Open"), contentsWidget());
    pushButtonOpen->setObjectName(QStringLiteral("pushButtonOpen"));
    pushButtonOpen->setEnabled(false);
    pushButtonClose = new QPushButton(tr("Close"), contentsWidget());
    pushButtonClose->setObjectName(QStringLiteral("pushButtonClose"));
    buttons->addWidget(pushButtonOpen);
    buttons->addWidget(pushButtonClose);
    layout->addLayout(buttons);

    connect(pushButtonQuery, &QPushButton::clicked, this, &WorklistDialog::startQuery);
    connect(pushButtonStop, &QPushButton::clicked, this, &WorklistDialog::cancelQuery);
    connect(pushButtonOpen, &QPushButton::clicked, this, &WorklistDialog::take);
    connect(pushButtonClose, &QPushButton::clicked, this, &QDialog::reject);
    // A double click takes the same way as Open, the question about unreadable names included. The
    // cell's row and column are not passed on; take() asks the table for the current row.
    connect(tableWidgetItems, &QTableWidget::cellDoubleClicked, this, &WorklistDialog::take);
    // Also turns Open off again when the selection is lost, as when the rows are removed.
    connect(tableWidgetItems, &QTableWidget::itemSelectionChanged, this,
            [this] { pushButtonOpen->setEnabled(!tableWidgetItems->selectedItems().isEmpty()); });
}

bool WorklistDialog::isConfigured()
{
    // Only the host decides; a missing port or AE title shows when the query is run.
    return !Settings::read(QLatin1String(WorklistKeys::host)).trimmed().isEmpty();
}

PacsEndpoint WorklistDialog::endpointFromSettings()
{
    const Settings settings;
    PacsEndpoint endpoint;
    endpoint.host = settings.value(QLatin1String(WorklistKeys::host)).trimmed();
    // A port that is missing or not a number becomes 0.
    endpoint.port = settings.value(QLatin1String(WorklistKeys::port)).toInt(nullptr, 10);
    endpoint.aet = settings.value(QLatin1String(WorklistKeys::aet)).trimmed();
    endpoint.ourae = settings.value(QStringLiteral("pacs.ourae")).trimmed();
    // A calling AE title is required; a station without a store endpoint
    // calls itself by the program's name.
    if (endpoint.ourae.isEmpty())
        endpoint.ourae = QStringLiteral("ORVEX");
    return endpoint;
}

void WorklistDialog::startQuery()
{
    // A query still running is ended first, so its answer cannot fill the table meant for the new
    // one. Listeners get its queryFinished before the new query starts; when nothing runs, this
    // does nothing.
    cancelQuery();
    // Both functions passed to the job hold a share of the Run, so it lives until the last of them
    // is gone.
    auto run = std::make_shared<Run>();
    run->endpoint = endpointFromSettings();
    run->query.date = dateEdit->date();
    run->query.timeoutSeconds = timeoutSeconds_;
    // The station is matched by the same AE title that the query calls itself by.
    if (checkBoxStation->isChecked())
        run->query.stationAeTitle = run->endpoint.ourae;
    // The rows and items_ are emptied together; rows left without their items would no longer
    // agree with the index take() uses.
    tableWidgetItems->setRowCount(0);
    items_.clear();
    pushButtonOpen->setEnabled(false);
    pushButtonStop->setEnabled(true);
    labelStatus->setText(tr("Querying the worklist ..."));

    // The first function must stay clear of the dialog and its widgets, as it runs on another
    // thread and can outlast them. The second one updates the widgets with what the first left in
    // the Run.
    query_.start(
        this,
        [run](const std::atomic<bool> *cancel) {
            run->ok = run->query.run(run->endpoint, &run->items, cancel);
        },
        [this, run] { finish(*run); });
}

void WorklistDialog::cancelQuery()
{
    // Called without a running query, it sends no signal and leaves the status text as it is.
    if (!query_.isRunning())
        return;
    query_.cancel();
    pushButtonStop->setEnabled(false);
    // Set here because finish() is not called for a cancelled query, and neither the text nor the
    // signal would come from there.
    labelStatus->setText(tr("Query cancelled"));
    emit queryFinished();
}

void WorklistDialog::finish(const Run &run)
{
    // Only the answer of the query that still runs comes here: the job drops
    // those of cancelled and replaced ones.
    pushButtonStop->setEnabled(false);
    // The table is still empty from startQuery(), so an error needs only its text.
    if (!run.ok) {
        labelStatus->setText(run.query.error());
        emit queryFinished();
        return;
    }
    items_ = run.items;
    tableWidgetItems->setRowCount(items_.size());
    for (int row = 0; row < items_.size(); ++row) {
        const WorklistItem &item = items_.at(row);
        // If one part is missing, the joining space is left at an end and trimmed off below: an
        // empty last name and "Anna" give "Anna".
        const QString name = QStringList{item.lastName(), item.firstName()}.join(QLatin1Char(' '));
        // An invalid date or time turns into an empty cell. The requested procedure falls back to
        // its ID when it has no description.
        const QStringList cells{item.patientId,
                                item.hasReadableName() ? name.trimmed() : noReadableName(),
                                item.birthDate.toString(QStringLiteral("yyyy-MM-dd")),
                                item.sex,
                                item.accessionNumber,
                                item.requestedProcedureDescription.isEmpty()
                                    ? item.requestedProcedureId
                                    : item.requestedProcedureDescription,
                                item.scheduledTime.toString(QStringLiteral("hh:mm"))};
        // The table takes ownership of each cell and deletes it when the rows are removed.
        for (int column = 0; column < cells.size(); ++column)
            tableWidgetItems->setItem(row, column, new QTableWidgetItem(cells.at(column)));
        if (!item.hasReadableName()) {
            // Marked so that it is not mistaken for a name: a warning sign,
            // italics, and what the worklist sent as the tip.
            QTableWidgetItem *cell = tableWidgetItems->item(row, 1);
            cell->setIcon(style()->standardIcon(QStyle::SP_MessageBoxWarning));
            QFont font = cell->font();
            font.setItalic(true);
            cell->setFont(font);
            // Marks the cell for code as well, which can then tell the placeholder from a name
            // without comparing translated text.
            cell->setData(Qt::UserRole, true);
            cell->setToolTip(item.patientName);
        }
    }
    // A day without examinations is a complete answer, not an error, and gets its own text.
    labelStatus->setText(items_.isEmpty() ? tr("No scheduled examination on this day")
                                          : tr("Scheduled examinations: %1").arg(items_.size()));
    emit queryFinished();
}

void WorklistDialog::take()
{
    // The row is -1 when no cell is current. The upper bound keeps the access to items_ within the
    // list.
    const int row = tableWidgetItems->currentRow();
    if (row < 0 || row >= items_.size())
        return;
    const WorklistItem &item = items_.at(row);
    // A patient without a name is registered or opened only on purpose.
    if (!item.hasReadableName() &&
        !ZMessageBox::question(this, tr("Warning"),
                               tr("The patient of this item has no readable name.\n"
                                  "Take the item anyway?"))) {
        qDebug() << "worklist item without a readable name not taken:" << item.patientId
                 << item.accessionNumber;
        return;
    }
    // Copied before accept(), so the choice is in place when the dialog's signals report it as
    // accepted. A rejected dialog does not come through here.
    chosen_ = item;
    accept();
}

QString WorklistDialog::noReadableName()
{
    return tr("(no readable name)");
}
