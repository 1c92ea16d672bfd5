/*
 * Shows a list of patients and lets the user open one or take an alternative action. The
 * constructor fills one table row for each entry of patients_, and finish() uses the current row
 * as an index into that same list, so the table must not be sorted or filtered by itself. Both the
 * buttons and a double click end in finish(), which records the outcome before accepting; Cancel
 * rejects without recording anything.
 */
#include "patients/patientchoicedialog.h"

#include "app/utilhelper.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

PatientChoiceDialog::PatientChoiceDialog(QWidget *parent, const QString &title,
                                         const QString &message, const QList<Patient> &patients,
                                         const QString &openText, const QString &alternativeText)
    : MessageBoxBase(parent), patients_(patients)
{
    setObjectName(QStringLiteral("PatientChoiceDialog"));
    setTitle(title);
    auto *layout = new QVBoxLayout(contentsWidget());
    layout->setContentsMargins(30, 20, 30, 20);
    layout->setSpacing(14);

    labelMessage = new QLabel(message, contentsWidget());
    labelMessage->setObjectName(QStringLiteral("labelMessage"));
    labelMessage->setTextFormat(Qt::PlainText);
    labelMessage->setWordWrap(true);
    layout->addWidget(labelMessage);

    tableWidgetPatients = new QTableWidget(patients_.size(), 4, contentsWidget());
    tableWidgetPatients->setObjectName(QStringLiteral("tableWidgetPatients"));
    tableWidgetPatients->setHorizontalHeaderLabels(
        {tr("ID number"), tr("Name"), tr("Date of Birth"), tr("Gender")});
    tableWidgetPatients->setSelectionBehavior(QAbstractItemView::SelectRows);
    tableWidgetPatients->setSelectionMode(QAbstractItemView::SingleSelection);
    tableWidgetPatients->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tableWidgetPatients->verticalHeader()->hide();
    tableWidgetPatients->horizontalHeader()->setStretchLastSection(true);
    tableWidgetPatients->setMinimumSize(640, 160);
    // Without a UtilHelper instance the first name comes first.
    const bool lastFirst = UtilHelper::instance() && UtilHelper::instance()->nameLastFirst();
    for (int row = 0; row < patients_.size(); ++row) {
        const Patient &patient = patients_.at(row);
        // The cells must match the four columns and their headers in number and order. An unknown
        // birthday or gender gives an empty cell.
        const QStringList cells{patient.idNumber, patient.displayName(lastFirst), patient.birthday,
                                Patient::genderText(patient.gender)};
        for (int column = 0; column < cells.size(); ++column)
            tableWidgetPatients->setItem(row, column, new QTableWidgetItem(cells.at(column)));
    }
    tableWidgetPatients->resizeColumnsToContents();
    layout->addWidget(tableWidgetPatients, 1);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    pushButtonOpenChosen = new QPushButton(openText, contentsWidget());
    pushButtonOpenChosen->setObjectName(QStringLiteral("pushButtonOpenChosen"));
    pushButtonAlternative = new QPushButton(alternativeText, contentsWidget());
    pushButtonAlternative->setObjectName(QStringLiteral("pushButtonAlternative"));
    // An empty alternativeText means there is no second action, so its button is hidden.
    pushButtonAlternative->setVisible(!alternativeText.isEmpty());
    pushButtonCancel = new QPushButton(tr("Cancel"), contentsWidget());
    pushButtonCancel->setObjectName(QStringLiteral("pushButtonCancel"));
    for (QPushButton *button : {pushButtonOpenChosen, pushButtonAlternative, pushButtonCancel}) {
        // In a dialog push buttons are auto-default, and Enter could then click one of them
        // without the user having aimed at it.
        button->setAutoDefault(false);
        buttons->addWidget(button);
    }
    buttons->addStretch(1);
    layout->addLayout(buttons);

    // Nothing is chosen for the user: with one patient he is preselected,
    // with several the user picks one.
    pushButtonOpenChosen->setEnabled(false);
    // Connected before the preselection below, so that selecting the only row also enables the
    // button.
    connect(tableWidgetPatients, &QTableWidget::itemSelectionChanged, this, [this] {
        pushButtonOpenChosen->setEnabled(!tableWidgetPatients->selectedItems().isEmpty());
    });
    if (patients_.size() == 1)
        tableWidgetPatients->selectRow(0);
    connect(tableWidgetPatients, &QTableWidget::cellDoubleClicked, this,
            [this] { finish(OpenChosen); });
    connect(pushButtonOpenChosen, &QPushButton::clicked, this, [this] { finish(OpenChosen); });
    connect(pushButtonAlternative, &QPushButton::clicked, this, [this] { finish(Alternative); });
    connect(pushButtonCancel, &QPushButton::clicked, this, &QDialog::reject);
}

// Opening needs a selected row; without one the call returns and the dialog stays open. An
// alternative needs none and leaves chosen_ untouched.
void PatientChoiceDialog::finish(Choice choice)
{
    if (choice == OpenChosen) {
        const int row = tableWidgetPatients->currentRow();
        // The current row can remain set after its selection is cleared, so both are checked. With
        // an empty list the current row is -1 and the first test already stops.
        if (row < 0 || row >= patients_.size() || tableWidgetPatients->selectedItems().isEmpty())
            return;
        chosen_ = patients_.at(row);
    }
    // Set before accept(), which ends the dialog and lets the caller go on to read the outcome.
    choice_ = choice;
    accept();
}
