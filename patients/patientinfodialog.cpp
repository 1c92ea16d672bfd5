/*
 * Builds and drives the form for one patient's personal data, either as a dialog that registers a
 * new patient or as an embedded page that shows and edits a stored one. The methods read the role
 * from whether the Modify button is hidden, and in the page a visible Cancel button means that an
 * edit is running. Entries pass through problem(), enteredPatient(), checkIdNumberThenStore() and
 * store(), in that order. The ID check and the insert answer later, so busy_ blocks a second
 * start, and shown_ tells a late ID answer whether the form has moved on.
 */
#include "patients/patientinfodialog.h"

#include "app/utilhelper.h"
#include "patients/birthdayedit.h"
#include "patients/database.h"
#include "patients/databaseconfig.h"
#include "patients/patientchoicedialog.h"
#include "patients/patientstore.h"
#include "shell/titlebardrag.h"
#include "shell/zmessagebox.h"

#include <QComboBox>
#include <QDebug>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpacerItem>
#include <QToolButton>
#include <QVBoxLayout>

// The widgets must exist before the industrial rearrangement and the language connection can touch
// them. clear() comes last, so a new form starts with gender and birthday at their unanswered
// defaults.
PatientInfoDialog::PatientInfoDialog(QWidget *parent, bool modify) : QDialog(parent)
{
    setupUi();
    if (UtilHelper::productType() == 2)
        applyIndustrialLayout();
    connect(UtilHelper::instance(), &UtilHelper::retranslate, this,
            &PatientInfoDialog::slot_retranslate);
    // On Windows a translucent background takes effect only on a frameless window, so these two
    // settings belong together.
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
    setAttribute(Qt::WA_TranslucentBackground);
    setModifyMode(modify);
    clear();
}

// The widgets get this dialog or one of its children as parent, so Qt deletes them with the dialog
// and the raw pointers need no cleanup. The object names matter to the program too:
// connectSlotsByName() at the end finds the senders through them.
void PatientInfoDialog::setupUi()
{
    setObjectName(QStringLiteral("PatientInfoDialog"));
    resize(760, 620);

    verticalLayout = new QVBoxLayout(this);
    verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    verticalLayout->setSpacing(0);
    verticalLayout->setContentsMargins(0, 0, 0, 0);

    widgetTitle = new QWidget(this);
    widgetTitle->setObjectName(QStringLiteral("widgetTitle"));
    widgetTitle->setFixedHeight(50);
    horizontalLayoutTitle = new QHBoxLayout(widgetTitle);
    horizontalLayoutTitle->setObjectName(QStringLiteral("horizontalLayoutTitle"));
    horizontalLayoutTitle->setContentsMargins(24, 0, 24, 0);
    labelTitle = new QLabel(widgetTitle);
    labelTitle->setObjectName(QStringLiteral("labelTitle"));
    horizontalLayoutTitle->addWidget(labelTitle);
    horizontalLayoutTitle->addItem(
        new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    toolButtonClose = new QToolButton(widgetTitle);
    toolButtonClose->setObjectName(QStringLiteral("toolButtonClose"));
    // Keeps the Tab key among the inputs and the buttons below; the close button is for the mouse.
    toolButtonClose->setFocusPolicy(Qt::NoFocus);
    toolButtonClose->setAutoRaise(true);
    horizontalLayoutTitle->addWidget(toolButtonClose);
    verticalLayout->addWidget(widgetTitle);
    new TitleBarDrag(this, widgetTitle);

    framePatientInfo = new QFrame(this);
    framePatientInfo->setObjectName(QStringLiteral("framePatientInfo"));
    auto *frameLayout = new QVBoxLayout(framePatientInfo);
    frameLayout->setContentsMargins(40, 30, 40, 30);
    frameLayout->setSpacing(20);

    gridLayoutInfo = new QGridLayout;
    gridLayoutInfo->setObjectName(QStringLiteral("gridLayoutInfo"));
    gridLayoutInfo->setHorizontalSpacing(40);
    gridLayoutInfo->setVerticalSpacing(8);

    // Both helpers need framePatientInfo to exist already, because it becomes the parent of what
    // they create.
    auto makeLabel = [this](const char *name) {
        auto *label = new QLabel(framePatientInfo);
        label->setObjectName(QLatin1String(name));
        return label;
    };
    auto makeLine = [this](const char *name) {
        auto *edit = new QLineEdit(framePatientInfo);
        edit->setObjectName(QLatin1String(name));
        return edit;
    };

    labelIDNumber = makeLabel("labelIDNumber");
    lineEditIDNumber = makeLine("lineEditIDNumber");
    labelFirstName = makeLabel("labelFirstName");
    lineEditFirstName = makeLine("lineEditFirstName");
    labelLastName = makeLabel("labelLastName");
    lineEditLastName = makeLine("lineEditLastName");
    labelGender = makeLabel("labelGender");
    comboBoxGender = new QComboBox(framePatientInfo);
    comboBoxGender->setObjectName(QStringLiteral("comboBoxGender"));
    // Male, Female, Other, Unknown: the index is the stored value.
    for (int gender = Patient::Male; gender <= Patient::UnknownGender; ++gender)
        comboBoxGender->addItem(QString());
    labelBirthday = makeLabel("labelBirthday");
    birthdayEdit = new BirthdayEdit(framePatientInfo);
    birthdayEdit->setObjectName(QStringLiteral("birthdayEdit"));
    // These limits stop typing that is too long. fill() may raise them for a stored text that is
    // longer already, which is why problem() measures the lengths once more.
    lineEditIDNumber->setMaxLength(Patient::IdNumberLength);
    lineEditFirstName->setMaxLength(Patient::NameLength);
    lineEditLastName->setMaxLength(Patient::NameLength);
    labelCountry = makeLabel("labelCountry");
    lineEditCountry = makeLine("lineEditCountry");
    labelArea = makeLabel("labelArea");
    lineEditArea = makeLine("lineEditArea");
    labelStreet = makeLabel("labelStreet");
    lineEditStreet = makeLine("lineEditStreet");
    labelRemark = makeLabel("labelRemark");
    plainTextEditRemark = new QPlainTextEdit(framePatientInfo);
    plainTextEditRemark->setObjectName(QStringLiteral("plainTextEditRemark"));
    // Tab leaves the remark for the next input instead of putting a tab character into the text.
    plainTextEditRemark->setTabChangesFocus(true);

    // Labels above their inputs, in two columns; the remark below both.
    gridLayoutInfo->addWidget(labelIDNumber, 0, 0);
    gridLayoutInfo->addWidget(lineEditIDNumber, 1, 0);
    gridLayoutInfo->addWidget(labelFirstName, 2, 0);
    gridLayoutInfo->addWidget(lineEditFirstName, 3, 0);
    gridLayoutInfo->addWidget(labelLastName, 4, 0);
    gridLayoutInfo->addWidget(lineEditLastName, 5, 0);
    gridLayoutInfo->addWidget(labelArea, 6, 0);
    gridLayoutInfo->addWidget(lineEditArea, 7, 0);
    gridLayoutInfo->addWidget(labelCountry, 0, 1);
    gridLayoutInfo->addWidget(lineEditCountry, 1, 1);
    gridLayoutInfo->addWidget(labelStreet, 2, 1);
    gridLayoutInfo->addWidget(lineEditStreet, 3, 1);
    gridLayoutInfo->addWidget(labelGender, 4, 1);
    gridLayoutInfo->addWidget(comboBoxGender, 5, 1);
    gridLayoutInfo->addWidget(labelBirthday, 6, 1);
    gridLayoutInfo->addWidget(birthdayEdit, 7, 1);
    gridLayoutInfo->addWidget(labelRemark, 8, 0);
    gridLayoutInfo->addWidget(plainTextEditRemark, 9, 0, 1, 2);
    frameLayout->addLayout(gridLayoutInfo);

    horizontalLayoutButtons = new QHBoxLayout;
    horizontalLayoutButtons->setObjectName(QStringLiteral("horizontalLayoutButtons"));
    horizontalLayoutButtons->setSpacing(20);
    horizontalLayoutButtons->addItem(
        new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    pushButtonCancel = new QPushButton(framePatientInfo);
    pushButtonCancel->setObjectName(QStringLiteral("pushButtonCancel"));
    pushButtonOK = new QPushButton(framePatientInfo);
    pushButtonOK->setObjectName(QStringLiteral("pushButtonOK"));
    pushButtonModify = new QPushButton(framePatientInfo);
    pushButtonModify->setObjectName(QStringLiteral("pushButtonModify"));
    // The buttons share one row, centred by a stretching spacer at either end. setModifyMode()
    // decides which of them are seen, and a hidden one takes no room in the layout.
    horizontalLayoutButtons->addWidget(pushButtonCancel);
    horizontalLayoutButtons->addWidget(pushButtonOK);
    horizontalLayoutButtons->addWidget(pushButtonModify);
    horizontalLayoutButtons->addItem(
        new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    frameLayout->addLayout(horizontalLayoutButtons);

    verticalLayout->addWidget(framePatientInfo);

    // Gives the widgets their first texts, so the gender items and birthdayEdit must exist by now.
    // The slots are then connected by name: on_pushButtonOK_clicked() goes with the clicked signal
    // of the widget named pushButtonOK. Renaming one side alone cuts the connection without a
    // compile error.
    slot_retranslate();
    QMetaObject::connectSlotsByName(this);
}

// Works on the finished grid of setupUi(). ID number, first name and last name keep rows 0 to 5 of
// the left column; country, area and street take the same rows of the right one.
void PatientInfoDialog::applyIndustrialLayout()
{
    // No gender and no birthday: the hidden inputs keep their defaults,
    // which are "Unknown".
    for (QWidget *w :
         {static_cast<QWidget *>(labelGender), static_cast<QWidget *>(comboBoxGender),
          static_cast<QWidget *>(labelBirthday), static_cast<QWidget *>(birthdayEdit)}) {
        // Hiding a widget and taking it out of the grid does not destroy it: fill(), problem() and
        // enteredPatient() go on using these inputs.
        w->hide();
        gridLayoutInfo->removeWidget(w);
    }
    // Three fields in each column, every label right above its field, and
    // the remark below both columns, as wide as the two together. No row
    // holds a field of one column beside a label of the other, so nothing
    // pulls a label away from its field.
    for (QWidget *w :
         {static_cast<QWidget *>(labelCountry), static_cast<QWidget *>(lineEditCountry),
          static_cast<QWidget *>(labelArea), static_cast<QWidget *>(lineEditArea),
          static_cast<QWidget *>(labelStreet), static_cast<QWidget *>(lineEditStreet),
          static_cast<QWidget *>(labelRemark), static_cast<QWidget *>(plainTextEditRemark)})
        gridLayoutInfo->removeWidget(w);
    gridLayoutInfo->addWidget(labelCountry, 0, 1);
    gridLayoutInfo->addWidget(lineEditCountry, 1, 1);
    gridLayoutInfo->addWidget(labelArea, 2, 1);
    gridLayoutInfo->addWidget(lineEditArea, 3, 1);
    gridLayoutInfo->addWidget(labelStreet, 4, 1);
    gridLayoutInfo->addWidget(lineEditStreet, 5, 1);
    // Rows 6 and 7 are free once area and birthday have left them, so the remark moves up from
    // rows 8 and 9.
    gridLayoutInfo->addWidget(labelRemark, 6, 0);
    gridLayoutInfo->addWidget(plainTextEditRemark, 7, 0, 1, 2);
}

// Runs from setupUi() and again whenever UtilHelper emits retranslate. It replaces captions, not
// entries: typed texts stay, and so does the selected gender, because setItemText() leaves the
// current index alone.
void PatientInfoDialog::slot_retranslate()
{
    labelTitle->setText(tr("Patient Info"));
    // The red star is part of the translatable text, so a translation has to carry the markup as
    // well.
    labelIDNumber->setText(tr("<html><head/><body><p><span style=\" color:#ff0000;\">* </span>ID "
                              "number</p></body></html>"));
    labelFirstName->setText(tr("<html><head/><body><p><span style=\" "
                               "color:#ff0000;\">* </span>First Name</p></body></html>"));
    labelLastName->setText(tr("<html><head/><body><p><span style=\" color:#ff0000;\">*</span> "
                              "Last Name</p></body></html>"));
    labelGender->setText(tr("<html><head/><body><p><span style=\" color:#ff0000;\">*</span> "
                            "Gender</p></body></html>"));
    // The gender value serves as the item index. That needs Patient::Male to be 0 and the values
    // to follow each other without a gap.
    for (int gender = Patient::Male; gender < Patient::UnknownGender; ++gender)
        comboBoxGender->setItemText(gender, Patient::genderText(gender));
    comboBoxGender->setItemText(Patient::UnknownGender, tr("Unknown"));
    birthdayEdit->retranslate();
    labelBirthday->setText(tr("Date of Birth"));
    labelCountry->setText(tr("Country"));
    labelArea->setText(tr("City/Area"));
    labelStreet->setText(tr("Street"));
    labelRemark->setText(tr("Remark"));
    pushButtonCancel->setText(tr("Cancel"));
    pushButtonOK->setText(tr("OK"));
    pushButtonModify->setText(tr("Modify"));
}

// Sets the role that the other methods read back through pushButtonModify->isHidden(); there is no
// separate flag. isVisible() could not replace that test, since it is also false while the form
// itself is not on screen.
void PatientInfoDialog::setModifyMode(bool modify)
{
    widgetTitle->setHidden(modify);
    pushButtonOK->setHidden(modify);
    pushButtonCancel->setHidden(modify);
    pushButtonModify->setVisible(modify);
}

// Enabling and disabling works for the combo box and the birthday as well as for the text inputs.
// The program can still change a disabled input, and fill() relies on that when one shown patient
// follows another.
void PatientInfoDialog::setReadOnly(bool readOnly)
{
    for (QWidget *w :
         {static_cast<QWidget *>(lineEditIDNumber), static_cast<QWidget *>(lineEditFirstName),
          static_cast<QWidget *>(lineEditLastName), static_cast<QWidget *>(comboBoxGender),
          static_cast<QWidget *>(birthdayEdit), static_cast<QWidget *>(lineEditCountry),
          static_cast<QWidget *>(lineEditArea), static_cast<QWidget *>(lineEditStreet),
          static_cast<QWidget *>(plainTextEditRemark)})
        w->setEnabled(!readOnly);
}

// Resets the values alone: uuid_, stored_ and a length limit raised by fill() stay as they are.
void PatientInfoDialog::clear()
{
    lineEditIDNumber->clear();
    lineEditFirstName->clear();
    lineEditLastName->clear();
    comboBoxGender->setCurrentIndex(Patient::UnknownGender);
    // This leaves the date unanswered, and problem() refuses to store until the user gives a date
    // or ticks "Unknown".
    birthdayEdit->clear();
    // An industrial form has no birthday to ask for.
    if (UtilHelper::productType() == 2)
        birthdayEdit->setBirthday(QString());
    lineEditCountry->clear();
    lineEditArea->clear();
    lineEditStreet->clear();
    plainTextEditRemark->clear();
}

// The uuid is set after the load, because a failed load puts an empty Patient in its place.
// showPatient() runs in both cases, so the former patient leaves the form even when the new one
// could not be read.
bool PatientInfoDialog::setPatient(const QString &uuid)
{
    Patient patient;
    const bool loaded = PatientStore::load(uuid, this, &patient);
    if (!loaded)
        patient = Patient();
    patient.uuid = uuid;
    showPatient(patient);
    return loaded;
}

void PatientInfoDialog::showPatient(const Patient &patient)
{
    // endEdit() and the ID comparison in checkIdNumberThenStore() work from this copy, not from
    // the inputs, which the user may have changed by then.
    stored_ = patient;
    uuid_ = patient.uuid;
    fill(patient);
    setReadOnly(true);
    // An edit in progress ends (and a check of its ID with it): the next
    // "Modify" starts a new one instead of storing. Nobody shown, nobody to
    // modify.
    ++shown_;
    // Has to go together with the raised counter: an outdated ID answer returns without touching
    // busy_, so the form would stay blocked if it were not released here.
    busy_ = false;
    // In the dialog, Cancel is an ordinary way out and stays. In the page it marks a running edit
    // and has to vanish with it.
    if (!pushButtonModify->isHidden())
        pushButtonCancel->hide();
    pushButtonModify->setEnabled(!uuid_.isEmpty());
}

void PatientInfoDialog::fill(const Patient &patient)
{
    clear();
    // A row stored before the lengths were kept is shown whole, not cut:
    // storing it again asks the user to shorten it.
    const std::pair<QLineEdit *, int> limited[] = {{lineEditIDNumber, Patient::IdNumberLength},
                                                   {lineEditFirstName, Patient::NameLength},
                                                   {lineEditLastName, Patient::NameLength}};
    const QString texts[] = {patient.idNumber, patient.firstName, patient.lastName};
    // QLineEdit cuts a text to its maximum length, so the limit must be set before the text. If
    // the limit were 10 and a stored name had 14 characters, the field would accept 14; a next
    // patient with a name of 6 characters brings it back to 10.
    for (int i = 0; i < 3; ++i) {
        limited[i].first->setMaxLength(qMax(limited[i].second, int(texts[i].size())));
        limited[i].first->setText(texts[i]);
    }
    comboBoxGender->setCurrentIndex(Patient::genderFromColumn(patient.gender));
    birthdayEdit->setBirthday(patient.birthday);
    lineEditCountry->setText(patient.country);
    lineEditArea->setText(patient.area);
    lineEditStreet->setText(patient.street);
    plainTextEditRemark->setPlainText(patient.remark);
}

QString PatientInfoDialog::idNumber() const
{
    return lineEditIDNumber->text();
}

QString PatientInfoDialog::firstName() const
{
    return lineEditFirstName->text();
}

QString PatientInfoDialog::lastName() const
{
    return lineEditLastName->text();
}

int PatientInfoDialog::genderIndex() const
{
    return comboBoxGender->currentIndex();
}

QString PatientInfoDialog::birthdayText() const
{
    return birthdayEdit->birthday();
}

int PatientInfoDialog::age() const
{
    return Patient::age(birthdayEdit->date(), QDate::currentDate());
}

// Goes through a Patient so that the order of the names is decided in Patient::displayName(), by
// the setting that UtilHelper holds.
QString PatientInfoDialog::displayName() const
{
    return enteredPatient().displayName(UtilHelper::instance()->nameLastFirst());
}

// The two separating spaces are added even around empty parts: with "Rome" as the area and nothing
// else entered, the result is " Rome ".
QString PatientInfoDialog::address() const
{
    return lineEditStreet->text() + QLatin1Char(' ') + lineEditArea->text() + QLatin1Char(' ') +
           lineEditCountry->text();
}

// Stops at the first obstacle, in the order ID number, first name, last name, birthday, so the
// focus and the message belong to the same input. Gender is not examined, because "Unknown" is an
// accepted answer.
QString PatientInfoDialog::problem()
{
    const QString invalid = tr("Info invaild");
    // Built anew at each call, so that tr() gives the messages in the language set at that moment.
    const struct
    {
        QLineEdit *edit;
        int length;
        QString tooLong;
    } texts[] = {
        {lineEditIDNumber, Patient::IdNumberLength,
         tr("The ID number may have at most %1 characters.").arg(Patient::IdNumberLength)},
        {lineEditFirstName, Patient::NameLength,
         tr("The first name may have at most %1 characters.").arg(Patient::NameLength)},
        {lineEditLastName, Patient::NameLength,
         tr("The last name may have at most %1 characters.").arg(Patient::NameLength)},
    };
    // A text made of spaces alone counts as missing. The length test matters for stored texts
    // above the limit: with a limit of 10, a name of 14 characters shown by fill() must lose four
    // before it passes.
    for (const auto &text : texts) {
        if (text.edit->text().trimmed().isEmpty()) {
            text.edit->setFocus();
            return invalid;
        }
        if (text.edit->text().size() > text.length) {
            text.edit->setFocus();
            return text.tooLong;
        }
    }
    // Empty and Unknown are different things here: Empty is a question not yet answered and is
    // refused with a hint, while Unknown is an answer and passes like a valid date.
    switch (birthdayEdit->state()) {
    case BirthdayEdit::Empty:
        birthdayEdit->focusInput();
        return tr("Please enter the date of birth, or tick \"Unknown\" when it is not known.");
    case BirthdayEdit::Invalid:
        birthdayEdit->focusInput();
        return invalid;
    case BirthdayEdit::Unknown:
    case BirthdayEdit::Valid:
        break;
    }
    return QString();
}

void PatientInfoDialog::on_toolButtonClose_clicked()
{
    reject();
}

// There are three outcomes: the dialog closes, a page with a running edit drops the edit, and a
// page without one ignores the call. QDialog calls this for Escape, and the close button comes
// here through its slot.
void PatientInfoDialog::reject()
{
    if (pushButtonModify->isHidden()) {
        QDialog::reject();
        return;
    }
    // Embedded in the examination form: hiding would leave the page blank.
    if (!pushButtonCancel->isHidden())
        endEdit();
}

// In the page this button is visible during an edit only, so endEdit() can follow without a
// further test.
void PatientInfoDialog::on_pushButtonCancel_clicked()
{
    if (pushButtonModify->isHidden()) {
        reject();
        return;
    }
    endEdit();
}

void PatientInfoDialog::endEdit()
{
    // Back to what is stored, without asking the store again.
    ++shown_;
    busy_ = false;
    // Hiding this button is what marks the edit as over: the next click on Modify then starts an
    // edit instead of storing.
    pushButtonCancel->hide();
    fill(stored_);
    setReadOnly(true);
}

void PatientInfoDialog::on_pushButtonOK_clicked()
{
    // A second "OK" (a double click) while the check or the insert is on
    // its way would store the patient twice.
    if (busy_)
        return;
    const QString why = problem();
    if (!why.isEmpty()) {
        ZMessageBox::information(this, tr("Remind"), why);
        return;
    }
    Patient patient = enteredPatient();
    // Made before the insert, so that store() can publish it through uuid() once the insert has
    // succeeded, without reading the row back.
    patient.uuid = PatientStore::newUuid();
    checkIdNumberThenStore(patient);
}

// One button with two jobs, told apart by the Cancel button: while that is hidden, a click starts
// an edit and enables the inputs; during an edit, a click checks the entries and stores them.
void PatientInfoDialog::on_pushButtonModify_clicked()
{
    if (pushButtonCancel->isHidden()) {
        ++shown_;
        pushButtonCancel->show();
        setReadOnly(false);
        return;
    }
    if (busy_)
        return;
    const QString why = problem();
    if (!why.isEmpty()) {
        ZMessageBox::information(this, tr("Remind"), why);
        return;
    }
    Patient patient = enteredPatient();
    // The uuid of the shown patient makes this an update of his row, and lets the ID check
    // recognise him among the patients it finds.
    patient.uuid = uuid_;
    checkIdNumberThenStore(patient);
}

// Works with the patient as he was entered at the click: the callback keeps its own copy, so later
// typing does not change what gets stored. The entered ID comes trimmed, so a stored "12 " differs
// from "12" and takes the way through the check.
void PatientInfoDialog::checkIdNumberThenStore(const Patient &patient)
{
    // A patient keeping the ID he has is not asked about it again (a
    // register may hold duplicates from before).
    if (!pushButtonModify->isHidden() && patient.idNumber == stored_.idNumber) {
        store(patient);
        return;
    }
    // Released by whoever ends the wait: the answer below, or endEdit() and showPatient() when
    // they make that answer outdated.
    busy_ = true;
    const quint64 shown = shown_;
    PatientStore::withIdNumber(
        patient.idNumber, this,
        [this, patient, shown](bool ok, const QList<Patient> &found, const QString &error) {
            // busy_ is left alone on this path, since it may belong to a newer check by now.
            if (shown != shown_)
                return;
            busy_ = false;
            // The patient being modified can be among those found, and he is no conflict with
            // himself.
            QList<Patient> others;
            for (const Patient &other : found) {
                if (other.uuid != patient.uuid)
                    others << other;
            }
            // Without an answer it is unknown whether the ID is taken, so nothing is stored and
            // the entries stay for another try.
            if (!ok) {
                showStoreFailure(error);
                return;
            }
            if (others.isEmpty()) {
                store(patient);
                return;
            }
            PatientChoiceDialog choice(
                this, tr("Confirm"),
                tr("The ID number %1 is already given to the patient(s) below. Open the patient "
                   "instead, or store a different person under the same ID number?")
                    .arg(patient.idNumber),
                others, tr("Open this patient"), tr("Store as another person"));
            choice.exec();
            // The form may have moved on while the question was open.
            if (shown != shown_)
                return;
            // Cancelled changes nothing: the entries stay as typed and, in the page, the edit goes
            // on, so the ID can be corrected.
            switch (choice.choice()) {
            case PatientChoiceDialog::Cancelled:
                return;
            case PatientChoiceDialog::OpenChosen:
                qDebug().noquote()
                    << "patient with this ID number opened instead:" << choice.chosen().uuid
                    << patient.idNumber;
                if (pushButtonModify->isHidden()) {
                    uuid_ = choice.chosen().uuid;
                    accept();
                } else {
                    // The edit is dropped before the signal goes out, so a receiver finds the page
                    // read-only with its stored values and may call showPatient() at once.
                    endEdit();
                    emit openPatientRequested(choice.chosen().uuid);
                }
                return;
            case PatientChoiceDialog::Alternative: {
                QStringList holders;
                for (const Patient &other : others)
                    holders << other.uuid;
                qDebug().noquote()
                    << "patient stored under an ID number others have:" << patient.uuid
                    << patient.idNumber << "also:" << holders.join(QLatin1Char(','));
                store(patient);
                return;
            }
            }
        });
}

// The two ways differ in timing: add() reports through a callback, while save() returns its result
// after a wait. Nothing is validated here, so problem() and the ID check must come first.
void PatientInfoDialog::store(const Patient &patient)
{
    if (pushButtonModify->isHidden()) {
        // The ID check released the flag before it came here, so it is taken again for the
        // duration of the insert.
        busy_ = true;
        PatientStore::add(patient, this, [this, patient](bool ok, const QString &error) {
            busy_ = false;
            if (ok) {
                // Set before accept(), because whoever waits for the dialog may read uuid() as
                // soon as it is accepted.
                uuid_ = patient.uuid;
                accept();
                return;
            }
            uuid_.clear();
            // The dialog stays open with what was typed; the user must learn
            // that nothing was stored, and why.
            showStoreFailure(error);
        });
        return;
    }

    QString reason;
    const bool stored = PatientStore::save(patient, this, &reason);
    // The wait let other events run: the page may show someone else by now.
    if (stored && stored_.uuid == patient.uuid)
        stored_ = patient;

    // The edit ends whether or not the save worked. After a failure stored_ still holds the former
    // values, so Cancel in a later edit brings back those and not what was typed.
    setReadOnly(true);
    pushButtonCancel->hide();
    // Sent after a failed save too, so a receiver cannot take it as proof that the row has
    // changed.
    emit patientUpdated();
    // The page shows what was typed; the user must learn that it was not stored.
    if (!stored)
        showStoreFailure(reason);
}

// Names the place that should have been written: the connection for PostgreSQL, otherwise the
// database file. Both texts go into a single arg() call, which replaces the markers in one pass,
// so a "%2" inside a path is not taken for a marker.
void PatientInfoDialog::showStoreFailure(const QString &reason)
{
    ZMessageBox::information(this, tr("Warning"),
                             tr("The patient could not be stored in the patient database %1:\n%2")
                                 .arg(Database::dialect() == Database::Dialect::PostgreSQL
                                          ? DatabaseConfig::read().describe()
                                          : Database::filePath(),
                                      reason));
}

// Collects the inputs without judging them. The uuid stays empty, and the callers that store the
// patient must set it. Apart from the ID number, the texts are taken exactly as typed, spaces
// included.
Patient PatientInfoDialog::enteredPatient() const
{
    Patient patient;
    // Spaces around an ID number are no part of it (DICOM drops them too);
    // kept, they would hide a patient who has the same ID.
    patient.idNumber = lineEditIDNumber->text().trimmed();
    patient.firstName = lineEditFirstName->text();
    patient.lastName = lineEditLastName->text();
    patient.gender = comboBoxGender->currentIndex();
    patient.birthday = birthdayEdit->birthday();
    patient.country = lineEditCountry->text();
    patient.area = lineEditArea->text();
    patient.street = lineEditStreet->text();
    patient.remark = plainTextEditRemark->toPlainText();
    return patient;
}
