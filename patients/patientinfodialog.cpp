#include "patients/patientinfodialog.h"

#include "app/utilhelper.h"
#include "patients/database.h"
#include "patients/databaseconfig.h"
#include "patients/patientstore.h"
#include "shell/zmessagebox.h"

#include <QComboBox>
#include <QDateEdit>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpacerItem>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
const QString dateFormat = QStringLiteral("yyyy-MM-dd");
const QDate defaultBirthday(2019, 1, 1);
} // namespace

PatientInfoDialog::PatientInfoDialog(QWidget *parent, bool modify) : QDialog(parent)
{
    setupUi();
    if (UtilHelper::productType() == 2)
        applyIndustrialLayout();
    connect(UtilHelper::instance(), &UtilHelper::retranslate, this,
            &PatientInfoDialog::slot_retranslate);
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
    setAttribute(Qt::WA_TranslucentBackground);
    setModifyMode(modify);
    clear();
}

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
    toolButtonClose->setFocusPolicy(Qt::NoFocus);
    toolButtonClose->setAutoRaise(true);
    horizontalLayoutTitle->addWidget(toolButtonClose);
    verticalLayout->addWidget(widgetTitle);

    framePatientInfo = new QFrame(this);
    framePatientInfo->setObjectName(QStringLiteral("framePatientInfo"));
    auto *frameLayout = new QVBoxLayout(framePatientInfo);
    frameLayout->setContentsMargins(40, 30, 40, 30);
    frameLayout->setSpacing(20);

    gridLayoutInfo = new QGridLayout;
    gridLayoutInfo->setObjectName(QStringLiteral("gridLayoutInfo"));
    gridLayoutInfo->setHorizontalSpacing(40);
    gridLayoutInfo->setVerticalSpacing(8);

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
    comboBoxGender->addItem(QString());
    comboBoxGender->addItem(QString());
    labelBirthday = makeLabel("labelBirthday");
    dateEditBirthday = new QDateEdit(framePatientInfo);
    dateEditBirthday->setObjectName(QStringLiteral("dateEditBirthday"));
    dateEditBirthday->setCalendarPopup(true);
    dateEditBirthday->setDisplayFormat(dateFormat);
    labelCountry = makeLabel("labelCountry");
    lineEditCountry = makeLine("lineEditCountry");
    labelArea = makeLabel("labelArea");
    lineEditArea = makeLine("lineEditArea");
    labelStreet = makeLabel("labelStreet");
    lineEditStreet = makeLine("lineEditStreet");
    labelRemark = makeLabel("labelRemark");
    plainTextEditRemark = new QPlainTextEdit(framePatientInfo);
    plainTextEditRemark->setObjectName(QStringLiteral("plainTextEditRemark"));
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
    gridLayoutInfo->addWidget(dateEditBirthday, 7, 1);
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
    horizontalLayoutButtons->addWidget(pushButtonCancel);
    horizontalLayoutButtons->addWidget(pushButtonOK);
    horizontalLayoutButtons->addWidget(pushButtonModify);
    horizontalLayoutButtons->addItem(
        new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    frameLayout->addLayout(horizontalLayoutButtons);

    verticalLayout->addWidget(framePatientInfo);

    slot_retranslate();
    QMetaObject::connectSlotsByName(this);
}

void PatientInfoDialog::applyIndustrialLayout()
{
    // No gender and no birthday: the hidden inputs keep their defaults.
    for (QWidget *w :
         {static_cast<QWidget *>(labelGender), static_cast<QWidget *>(comboBoxGender),
          static_cast<QWidget *>(labelBirthday), static_cast<QWidget *>(dateEditBirthday)}) {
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
    gridLayoutInfo->addWidget(labelRemark, 6, 0);
    gridLayoutInfo->addWidget(plainTextEditRemark, 7, 0, 1, 2);
}

void PatientInfoDialog::slot_retranslate()
{
    labelTitle->setText(tr("Patient Info"));
    labelIDNumber->setText(tr("<html><head/><body><p><span style=\" color:#ff0000;\">* </span>ID "
                              "number</p></body></html>"));
    labelFirstName->setText(tr("<html><head/><body><p><span style=\" "
                               "color:#ff0000;\">* </span>First Name</p></body></html>"));
    labelLastName->setText(tr("<html><head/><body><p><span style=\" color:#ff0000;\">*</span> "
                              "Last Name</p></body></html>"));
    labelGender->setText(tr("<html><head/><body><p><span style=\" color:#ff0000;\">*</span> "
                            "Gender</p></body></html>"));
    comboBoxGender->setItemText(0, tr("Male"));
    comboBoxGender->setItemText(1, tr("Female"));
    labelBirthday->setText(tr("Date of Birth"));
    labelCountry->setText(tr("Country"));
    labelArea->setText(tr("City/Area"));
    labelStreet->setText(tr("Street"));
    labelRemark->setText(tr("Remark"));
    pushButtonCancel->setText(tr("Cancel"));
    pushButtonOK->setText(tr("OK"));
    pushButtonModify->setText(tr("Modify"));
}

void PatientInfoDialog::setModifyMode(bool modify)
{
    widgetTitle->setHidden(modify);
    pushButtonOK->setHidden(modify);
    pushButtonCancel->setHidden(modify);
    pushButtonModify->setVisible(modify);
}

void PatientInfoDialog::setReadOnly(bool readOnly)
{
    for (QWidget *w :
         {static_cast<QWidget *>(lineEditIDNumber), static_cast<QWidget *>(lineEditFirstName),
          static_cast<QWidget *>(lineEditLastName), static_cast<QWidget *>(comboBoxGender),
          static_cast<QWidget *>(dateEditBirthday), static_cast<QWidget *>(lineEditCountry),
          static_cast<QWidget *>(lineEditArea), static_cast<QWidget *>(lineEditStreet),
          static_cast<QWidget *>(plainTextEditRemark)})
        w->setEnabled(!readOnly);
}

void PatientInfoDialog::clear()
{
    lineEditIDNumber->clear();
    lineEditFirstName->clear();
    lineEditLastName->clear();
    comboBoxGender->setCurrentIndex(0);
    dateEditBirthday->setDate(defaultBirthday);
    lineEditCountry->clear();
    lineEditArea->clear();
    lineEditStreet->clear();
    plainTextEditRemark->clear();
}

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
    stored_ = patient;
    uuid_ = patient.uuid;
    fill(patient);
    setReadOnly(true);
    // An edit in progress ends: the next "Modify" starts a new one instead
    // of storing. Nobody shown, nobody to modify.
    if (!pushButtonModify->isHidden())
        pushButtonCancel->hide();
    pushButtonModify->setEnabled(!uuid_.isEmpty());
}

void PatientInfoDialog::fill(const Patient &patient)
{
    clear();
    lineEditIDNumber->setText(patient.idNumber);
    lineEditFirstName->setText(patient.firstName);
    lineEditLastName->setText(patient.lastName);
    comboBoxGender->setCurrentIndex(patient.gender);
    dateEditBirthday->setDate(QDate::fromString(patient.birthday, dateFormat));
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
    return dateEditBirthday->text();
}

int PatientInfoDialog::age() const
{
    return Patient::age(dateEditBirthday->date(), QDate::currentDate());
}

QString PatientInfoDialog::displayName() const
{
    if (UtilHelper::instance()->nameLastFirst())
        return lastName() + QLatin1Char(' ') + firstName();
    return firstName() + QLatin1Char(' ') + lastName();
}

QString PatientInfoDialog::address() const
{
    return lineEditStreet->text() + QLatin1Char(' ') + lineEditArea->text() + QLatin1Char(' ') +
           lineEditCountry->text();
}

bool PatientInfoDialog::validate()
{
    if (lineEditIDNumber->text().isEmpty()) {
        lineEditIDNumber->setFocus();
        return false;
    }
    if (lineEditFirstName->text().isEmpty()) {
        lineEditFirstName->setFocus();
        return false;
    }
    if (lineEditLastName->text().isEmpty()) {
        lineEditLastName->setFocus();
        return false;
    }
    const QString text = dateEditBirthday->text();
    const QDate birthday = QDate::fromString(text, dateFormat);
    if (text.isEmpty() || !birthday.isValid() || birthday > QDate::currentDate()) {
        dateEditBirthday->setFocus();
        return false;
    }
    return true;
}

void PatientInfoDialog::on_toolButtonClose_clicked()
{
    reject();
}

void PatientInfoDialog::on_pushButtonCancel_clicked()
{
    if (pushButtonModify->isHidden()) {
        reject();
        return;
    }
    // Back to what is stored, without asking the store again.
    pushButtonCancel->hide();
    fill(stored_);
    setReadOnly(true);
}

void PatientInfoDialog::on_pushButtonOK_clicked()
{
    // A second "OK" (a double click) while the insert is on its way would
    // store the patient twice.
    if (inserting_)
        return;
    if (!validate()) {
        ZMessageBox::information(this, tr("Remind"), tr("Info invaild"));
        return;
    }

    Patient patient = enteredPatient();
    patient.uuid = PatientStore::newUuid();
    inserting_ = true;
    PatientStore::add(patient, this, [this, patient](bool ok, const QString &error) {
        inserting_ = false;
        if (ok) {
            uuid_ = patient.uuid;
            accept();
            return;
        }
        uuid_.clear();
        // The dialog stays open with what was typed; the user must learn
        // that nothing was stored, and why.
        showStoreFailure(error);
    });
}

void PatientInfoDialog::on_pushButtonModify_clicked()
{
    if (pushButtonCancel->isHidden()) {
        pushButtonCancel->show();
        setReadOnly(false);
        return;
    }
    if (!validate()) {
        ZMessageBox::information(this, tr("Remind"), tr("Info invaild"));
        return;
    }

    Patient patient = enteredPatient();
    patient.uuid = uuid_;
    QString reason;
    const bool stored = PatientStore::save(patient, this, &reason);
    // The wait let other events run: the page may show someone else by now.
    if (stored && stored_.uuid == patient.uuid)
        stored_ = patient;

    setReadOnly(true);
    pushButtonCancel->hide();
    emit patientUpdated();
    // The page shows what was typed; the user must learn that it was not stored.
    if (!stored)
        showStoreFailure(reason);
}

void PatientInfoDialog::showStoreFailure(const QString &reason)
{
    ZMessageBox::information(this, tr("Warning"),
                             tr("The patient could not be stored in the patient database %1:\n%2")
                                 .arg(Database::dialect() == Database::Dialect::PostgreSQL
                                          ? DatabaseConfig::read().describe()
                                          : Database::filePath(),
                                      reason));
}

Patient PatientInfoDialog::enteredPatient() const
{
    Patient patient;
    patient.idNumber = lineEditIDNumber->text();
    patient.firstName = lineEditFirstName->text();
    patient.lastName = lineEditLastName->text();
    patient.gender = comboBoxGender->currentIndex();
    patient.birthday = dateEditBirthday->text();
    patient.country = lineEditCountry->text();
    patient.area = lineEditArea->text();
    patient.street = lineEditStreet->text();
    patient.remark = plainTextEditRemark->toPlainText();
    return patient;
}

void PatientInfoDialog::mousePressEvent(QMouseEvent *event)
{
    dragging_ = false;
    // Only by a title bar that is shown: the embedded page has none and must
    // not move inside its parent.
    if (dragEnabled_ && event->button() == Qt::LeftButton && !widgetTitle->isHidden() &&
        widgetTitle->geometry().contains(event->pos())) {
        dragging_ = true;
        lastGlobalPos_ = event->globalPos();
    }
    QDialog::mousePressEvent(event);
}

void PatientInfoDialog::mouseMoveEvent(QMouseEvent *event)
{
    if (dragging_) {
        move(pos() + event->globalPos() - lastGlobalPos_);
        lastGlobalPos_ = event->globalPos();
    }
    QDialog::mouseMoveEvent(event);
}

void PatientInfoDialog::mouseReleaseEvent(QMouseEvent *event)
{
    dragging_ = false;
    QDialog::mouseReleaseEvent(event);
}
