#include "patients/patientlistform.h"

#include "app/utilhelper.h"
#include "patients/dbwait.h"
#include "shell/zmessagebox.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDebug>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpacerItem>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {
const QString dateFormat = QStringLiteral("yyyy-MM-dd");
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
// Where a name cell keeps the first and the last name, so that a change of
// the name order can rewrite it without asking the database again.
const int FirstNameRole = Qt::UserRole;
const int LastNameRole = Qt::UserRole + 1;

QString orderedName(const QString &first, const QString &last, bool lastFirst)
{
    return lastFirst ? last + QLatin1Char(' ') + first : first + QLatin1Char(' ') + last;
}
} // namespace

PatientListForm::PatientListForm(QWidget *parent) : QWidget(parent)
{
    setupUi();
    connect(UtilHelper::instance(), &UtilHelper::retranslate, this,
            &PatientListForm::slot_retranslate);
    connect(UtilHelper::instance(), &UtilHelper::nameformat_changed, this,
            &PatientListForm::reorderNames);

    QTableWidget *table = tableWidgetPatientInfo;
    table->setColumnCount(ColumnCount);
    setHeaderLabels();
    table->setColumnWidth(ColumnId, 180);
    table->setColumnWidth(ColumnName, 180);
    table->setColumnWidth(ColumnGender, 100);
    table->setColumnWidth(ColumnBirthday, 140);
    table->setColumnWidth(ColumnInspection, 300);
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
    comboBoxGender->addItem(QString());
    comboBoxGender->addItem(QString());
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

    retranslateUi();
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
    comboBoxGender->setItemText(1, tr("Male"));
    comboBoxGender->setItemText(2, tr("Female"));
    checkBoxBirthday->setText(tr("Date of Birth"));
    checkBoxDateExam->setText(tr("Date of Examination"));
    pushButtonDel->setText(tr("Delete"));
    pushButtonOpen->setText(tr("Open"));
}

void PatientListForm::setHeaderLabels()
{
    tableWidgetPatientInfo->setHorizontalHeaderLabels(
        {tr("ID number"), tr("Name"), tr("Gender"), tr("Date of Birth"), tr("Date of Inspection"),
         tr("Remarks"), QStringLiteral("uuid")});
}

void PatientListForm::search()
{
    QString sql = QStringLiteral("SELECT u.uuid,u.idno,u.fnam,u.lnam,u.gend,u.bday,r.dttm,u.rmrk "
                                 "FROM user u LEFT JOIN recd r ON r.uuid=u.uuid");
    QList<QVariant> values;
    bool first = true;
    auto add = [&sql, &first](const char *where, const char *andForm) {
        sql += QLatin1String(first ? where : andForm);
        first = false;
    };

    const QString name = lineEditName->text();
    if (!name.isEmpty()) {
        add(" WHERE (u.fnam LIKE ? or u.lnam LIKE ?)", " AND (u.fnam LIKE ? or u.lnam LIKE ?)");
        const QString pattern = QLatin1Char('%') + name + QLatin1Char('%');
        values << pattern << pattern;
    }
    const QString id = lineEditIDNumber->text();
    if (!id.isEmpty()) {
        add(" WHERE u.idno LIKE ?", " AND u.idno LIKE ?");
        values << QString(QLatin1Char('%') + id + QLatin1Char('%'));
    }
    const int gender = comboBoxGender->currentIndex();
    if (gender == 1 || gender == 2) {
        add(" WHERE u.gend = ?", " AND u.gend = ?");
        values << gender - 1;
    }
    if (checkBoxBirthday->isChecked()) {
        add(" WHERE u.bday = ?", " AND u.bday = ?");
        values << dateEditBirthday->text();
    }
    if (checkBoxDateExam->isChecked()) {
        add(" WHERE r.dttm LIKE ?", " AND r.dttm LIKE ?");
        values << QString(dateEditExamDate->text() + QLatin1Char('%'));
    }
    sql += QLatin1String(" ORDER BY u.uuid ASC,r.dttm DESC");

    Database::exec(
        sql, values, this,
        [this, sql](bool ok, DbResponser *resp) {
            if (!ok) {
                qDebug() << "query failed:" << sql;
                return;
            }
            QTableWidget *table = tableWidgetPatientInfo;
            table->clearContents();
            table->setRowCount(0);

            // Rows come ordered by uuid and then newest record first, so the
            // first row of each patient carries his latest examination time.
            QList<int> firsts;
            QString previous;
            for (int i = 0; i < resp->rows.size(); ++i) {
                const QString uuid = resp->rows.at(i).value(0).toString();
                if (i > 0 && uuid == previous)
                    continue;
                previous = uuid;
                firsts.append(i);
            }

            const bool lastFirst = UtilHelper::instance()->nameLastFirst();
            const QString male = tr("Male");
            const QString female = tr("Female");
            table->setRowCount(firsts.size());
            auto put = [table](int row, int column, const QString &text) {
                auto *item = new QTableWidgetItem(text);
                item->setTextAlignment(Qt::AlignCenter);
                table->setItem(row, column, item);
            };
            for (int row = 0; row < firsts.size(); ++row) {
                const QList<QVariant> &r = resp->rows.at(firsts.at(row));
                const QString fnam = r.value(2).toString();
                const QString lnam = r.value(3).toString();
                put(row, ColumnId, r.value(1).toString());
                put(row, ColumnName, orderedName(fnam, lnam, lastFirst));
                table->item(row, ColumnName)->setData(FirstNameRole, fnam);
                table->item(row, ColumnName)->setData(LastNameRole, lnam);
                put(row, ColumnGender, r.value(4).toInt() != 0 ? female : male);
                put(row, ColumnBirthday, r.value(5).toString());
                put(row, ColumnInspection, r.value(6).toString());
                put(row, ColumnRemarks, r.value(7).toString());
                put(row, ColumnUuid, r.value(0).toString());
            }
            pushButtonDel->setEnabled(false);
            pushButtonOpen->setEnabled(false);
        },
        false);
}

void PatientListForm::reorderNames()
{
    const bool lastFirst = UtilHelper::instance()->nameLastFirst();
    for (int row = 0; row < tableWidgetPatientInfo->rowCount(); ++row) {
        QTableWidgetItem *item = tableWidgetPatientInfo->item(row, ColumnName);
        if (item)
            item->setText(orderedName(item->data(FirstNameRole).toString(),
                                      item->data(LastNameRole).toString(), lastFirst));
    }
}

void PatientListForm::on_pushButtonOpen_clicked()
{
    const int row = tableWidgetPatientInfo->currentRow();
    if (row < 0 || row >= tableWidgetPatientInfo->rowCount())
        return;
    QTableWidgetItem *item = tableWidgetPatientInfo->item(row, ColumnUuid);
    if (!item)
        return;
    emit openPatient(item->text());
}

bool PatientListForm::deleteRecordFiles(const QString &uuid)
{
    QStringList files;
    const int state =
        DbWait::exec(QStringLiteral("SELECT file FROM recd WHERE uuid=?"), {uuid}, this,
                     [&files](bool ok, DbResponser *resp) {
                         if (!ok)
                             return 0;
                         while (resp->next())
                             files.append(resp->value(QStringLiteral("file")).toString());
                         return 1;
                     });

    static const char *const thumbnails[] = {"-thumbnail.bmp", "-thumbnail.jpg", "-thumbnail.png",
                                             "-thumbnail.BMP", "-thumbnail.JPG", "-thumbnail.PNG"};
    for (const QString &file : qAsConst(files)) {
        UtilHelper::removeRecordPath(file, true);
        if (file.endsWith(QLatin1String(".mp4"))) {
            for (const char *suffix : thumbnails)
                UtilHelper::removeRecordPath(file + QLatin1String(suffix), true);
        }
    }
    return state == 1;
}

void PatientListForm::on_pushButtonDel_clicked()
{
    const int row = tableWidgetPatientInfo->currentRow();
    QTableWidgetItem *item = row >= 0 ? tableWidgetPatientInfo->item(row, ColumnUuid) : nullptr;
    if (!item)
        return;
    const QString uuid = item->text();

    if (!ZMessageBox::question(this, tr("Confirm"), tr("Are you sure to delete this patient?")))
        return;

    if (!deleteRecordFiles(uuid))
        ZMessageBox::information(this, tr("Warning"),
                                 tr("Failed to delete record file of this patient"));

    bool failed = false;
    int state = DbWait::exec(QStringLiteral("DELETE FROM recd WHERE uuid=?"), {uuid}, this,
                             [](bool ok, DbResponser *resp) {
                                 if (!ok)
                                     qDebug() << "delete form recd failed" << resp->error;
                                 return ok ? 1 : 0;
                             });
    if (state != 1) {
        failed = true;
    } else {
        state = DbWait::exec(QStringLiteral("DELETE FROM user WHERE uuid=?"), {uuid}, this,
                             [](bool ok, DbResponser *) {
                                 if (!ok)
                                     qDebug() << "delete form user failed";
                                 return ok ? 1 : 0;
                             });
        failed = state != 1;
    }

    if (failed) {
        ZMessageBox::information(this, tr("Remind"), tr("Delete patient failed"));
        return;
    }
    // The table may have been rebuilt while this waited: remove the row that
    // holds this patient now, not the row index taken at the start.
    for (int r = 0; r < tableWidgetPatientInfo->rowCount(); ++r) {
        QTableWidgetItem *cell = tableWidgetPatientInfo->item(r, ColumnUuid);
        if (cell && cell->text() == uuid) {
            tableWidgetPatientInfo->removeRow(r);
            break;
        }
    }
}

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

void PatientListForm::on_tableWidgetPatientInfo_cellClicked(int, int)
{
    pushButtonDel->setEnabled(true);
    pushButtonOpen->setEnabled(true);
}

void PatientListForm::on_tableWidgetPatientInfo_cellDoubleClicked(int, int)
{
    pushButtonDel->setEnabled(true);
    pushButtonOpen->setEnabled(true);
    on_pushButtonOpen_clicked();
}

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

void PatientListForm::on_checkBoxDateExam_clicked()
{
    search();
}
