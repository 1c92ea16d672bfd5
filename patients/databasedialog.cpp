/*
 * Lets the user choose between the SQLite file and a PostgreSQL server, try that choice and store
 * it. The constructor fills the widgets from DatabaseConfig::read(), and typed() turns them back
 * into a DatabaseConfig. Test hands that value to Database::probe on another thread, while OK
 * hands it to DatabaseConfig::write(). Outcomes go through showResult(), which sets the two labels
 * that resultText() reads back.
 */
#include "patients/databasedialog.h"

#include "app/utilhelper.h"
#include "patients/database.h"
#include "patients/databaseconfig.h"
#include "shell/dialogbuttonrow.h"

#include <QComboBox>
#include <QDebug>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QThread>
#include <QVBoxLayout>

#include <memory>

DatabaseDialog::DatabaseDialog(QWidget *parent) : MessageBoxBase(parent)
{
    QWidget *contents = contentsWidget();
    auto *layout = new QVBoxLayout(contents);
    layout->setContentsMargins(40, 30, 40, 30);
    layout->setSpacing(16);

    auto *form = new QFormLayout;
    form->setSpacing(12);
    // The order of the items matters: typed() and the driver slot take index 1 as PostgreSQL. The
    // two names are not translated.
    comboBoxDriver = new QComboBox(contents);
    comboBoxDriver->setObjectName(QStringLiteral("comboBoxDriver"));
    comboBoxDriver->addItem(QStringLiteral("SQLite"));
    comboBoxDriver->addItem(QStringLiteral("PostgreSQL"));
    lineEditHost = new QLineEdit(contents);
    lineEditHost->setObjectName(QStringLiteral("lineEditHost"));
    spinBoxPort = new QSpinBox(contents);
    spinBoxPort->setObjectName(QStringLiteral("spinBoxPort"));
    // The same range DatabaseConfig::read() accepts, so a port chosen here survives the next read;
    // a stored 70000 would already have come back as 5432.
    spinBoxPort->setRange(1, 65535);
    lineEditName = new QLineEdit(contents);
    lineEditName->setObjectName(QStringLiteral("lineEditName"));
    lineEditUser = new QLineEdit(contents);
    lineEditUser->setObjectName(QStringLiteral("lineEditUser"));
    lineEditPassword = new QLineEdit(contents);
    lineEditPassword->setObjectName(QStringLiteral("lineEditPassword"));
    lineEditPassword->setEchoMode(QLineEdit::Password);
    // labels_ follows this order, and slot_retranslate() pairs its texts with the labels by index.
    // A new field needs a text at the same position there.
    QWidget *fields[] = {comboBoxDriver, lineEditHost, spinBoxPort,
                         lineEditName,   lineEditUser, lineEditPassword};
    for (QWidget *field : fields) {
        auto *label = new QLabel(contents);
        labels_ << label;
        form->addRow(label, field);
    }
    layout->addLayout(form);

    auto *testRow = new QHBoxLayout;
    pushButtonTest = new QPushButton(contents);
    pushButtonTest->setObjectName(QStringLiteral("msgButtonTest"));
    testRow->addWidget(pushButtonTest);
    testRow->setAlignment(pushButtonTest, Qt::AlignTop);
    // A short sentence in the user's language; beneath it, in smaller type,
    // what the server said, which the user may copy for the administrator.
    auto *result = new QVBoxLayout;
    result->setSpacing(4);
    labelResult = new QLabel(contents);
    labelResult->setObjectName(QStringLiteral("labelResult"));
    labelResult->setWordWrap(true);
    // The sentence may contain the version text the probe returned; plain text keeps Qt from
    // taking such text for markup.
    labelResult->setTextFormat(Qt::PlainText);
    result->addWidget(labelResult);
    labelDetail = new QLabel(contents);
    labelDetail->setObjectName(QStringLiteral("labelResultDetail"));
    labelDetail->setWordWrap(true);
    labelDetail->setTextFormat(Qt::PlainText);
    labelDetail->setTextInteractionFlags(Qt::TextSelectableByMouse);
    labelDetail->hide();
    result->addWidget(labelDetail);
    testRow->addLayout(result, 1);
    layout->addLayout(testRow);
    layout->addStretch();

    DialogButtonRow buttons(contents);
    pushButtonCancel = buttons.cancel;
    pushButtonOk = buttons.ok;
    layout->addLayout(buttons.layout);
    resize(700, 520);

    // The password is read only when PostgreSQL is the stored driver, so with SQLite its field
    // starts empty.
    const DatabaseConfig stored = DatabaseConfig::read();
    comboBoxDriver->setCurrentIndex(stored.postgres ? 1 : 0);
    lineEditHost->setText(stored.host);
    spinBoxPort->setValue(stored.port);
    lineEditName->setText(stored.name);
    lineEditUser->setText(stored.user);
    lineEditPassword->setText(stored.password);

    connect(comboBoxDriver, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &DatabaseDialog::slot_comboBoxDriver_currentIndexChanged);
    connect(pushButtonTest, &QPushButton::clicked, this,
            &DatabaseDialog::slot_pushButtonTest_clicked);
    connect(pushButtonCancel, &QPushButton::clicked, this,
            &DatabaseDialog::slot_pushButtonCancel_clicked);
    connect(pushButtonOk, &QPushButton::clicked, this, &DatabaseDialog::slot_pushButtonOk_clicked);
    connect(UtilHelper::instance(), &UtilHelper::retranslate, this,
            &DatabaseDialog::slot_retranslate);
    // The index was set before the signal was connected, and setting index 0 again emits nothing,
    // so the fields' enabled state is brought in line by hand here.
    slot_comboBoxDriver_currentIndexChanged(comboBoxDriver->currentIndex());
    slot_retranslate();
}

// Decides by the detail's text and not by its visibility, because a label in a window that is not
// shown counts as hidden. The sentence "Connection failed." with a detail gives two lines, without
// one a single line.
QString DatabaseDialog::resultText() const
{
    return labelDetail->text().isEmpty()
               ? labelResult->text()
               : labelResult->text() + QLatin1Char('\n') + labelDetail->text();
}

// Replaces whatever was shown before; two empty strings clear the result. fitContents() comes
// last, when both labels have their final text and visibility.
void DatabaseDialog::showResult(const QString &sentence, const QString &detail)
{
    labelResult->setText(sentence);
    labelDetail->setText(detail);
    labelDetail->setVisible(!detail.isEmpty());
    fitContents();
}

// Builds only the sentence; the probe's reason is passed to showResult() separately as the detail.
// With an empty version, 12 patients and 40 records it gives "Connected to the database: 12
// patients, 40 records."
QString DatabaseDialog::describe(const Database::ProbeResult &found)
{
    if (!found.connected)
        return tr("Connection failed.");
    const QString version = found.version.isEmpty() ? tr("the database") : found.version;
    // A negative count stands for missing tables, while 0 is a real count: an empty register reads
    // "0 patients, 0 records".
    if (found.patients < 0 || found.records < 0)
        return tr("Connected to %1: no patient tables yet.").arg(version);
    return tr("Connected to %1: %2 patients, %3 records.")
        .arg(version)
        .arg(found.patients)
        .arg(found.records);
}

// Reads the server's fields even when SQLite is chosen, so OK keeps the address for a later change
// of driver. The member file stays empty, which means the program's own SQLite file.
DatabaseConfig DatabaseDialog::typed() const
{
    DatabaseConfig config;
    config.postgres = comboBoxDriver->currentIndex() == 1;
    config.host = lineEditHost->text().trimmed();
    config.port = spinBoxPort->value();
    config.name = lineEditName->text().trimmed();
    config.user = lineEditUser->text().trimmed();
    // Not trimmed, since spaces may belong to a password. With SQLite it is empty, and
    // DatabasePassword::write() takes an empty password as a request to remove the stored one.
    config.password = config.postgres ? lineEditPassword->text() : QString();
    return config;
}

void DatabaseDialog::slot_comboBoxDriver_currentIndexChanged(int index)
{
    // The server's fields mean nothing for the file in the home folder.
    const bool server = index == 1;
    // The fields are disabled but keep their contents, so switching to SQLite and back loses
    // nothing typed.
    QWidget *fields[] = {lineEditHost, spinBoxPort, lineEditName, lineEditUser, lineEditPassword};
    for (QWidget *field : fields)
        field->setEnabled(server);
    // An earlier result belonged to the other driver, so it is cleared.
    showResult(QString(), QString());
}

void DatabaseDialog::slot_pushButtonTest_clicked(bool)
{
    // Connecting may take the server's whole time-out (an address nobody
    // answers): it runs on a thread of its own, so the window stays alive.
    // One test at a time; a dialog closed meanwhile just gets no answer.
    if (!pushButtonTest->isEnabled())
        return;
    // The button's enabled state is itself the mark of a running test: the check above reads it
    // and the finished handler sets it back.
    pushButtonTest->setEnabled(false);
    showResult(tr("Connecting..."), QString());
    // Taken here, on the dialog's thread, because widgets may not be read from the probe's thread.
    const DatabaseConfig config = typed();
    // Shared by both lambdas, so the probe still has a place to write its result when the dialog
    // is destroyed first.
    auto found = std::make_shared<Database::ProbeResult>();
    QThread *probe = QThread::create([config, found]() { *found = Database::probe(config); });
    // With this as the context object the handler runs on the dialog's thread, after the probe has
    // written its result, and is dropped when the dialog no longer exists.
    connect(probe, &QThread::finished, this, [this, config, found]() {
        const QString said = describe(*found);
        qDebug().noquote() << "database test:" << config.describe() << "-" << said << found->reason;
        showResult(said, found->reason);
        pushButtonTest->setEnabled(true);
    });
    // A connection apart from the handler above, so the thread object is deleted even when the
    // dialog is gone.
    connect(probe, &QThread::finished, probe, &QObject::deleteLater);
    probe->start();
}

void DatabaseDialog::slot_pushButtonCancel_clicked(bool)
{
    reject();
}

// Stores what is typed without requiring a test. When the password cannot be stored, the dialog
// stays open with the reason, and the user can try again or cancel.
void DatabaseDialog::slot_pushButtonOk_clicked(bool)
{
    const DatabaseConfig config = typed();
    QString reason;
    if (!config.write(&reason)) {
        showResult(tr("The password could not be stored."), reason);
        return;
    }
    qDebug().noquote() << "database set to" << config.describe();
    accept();
}

void DatabaseDialog::slot_retranslate()
{
    setTitle(tr("Database"));
    const QString texts[] = {tr("Database"),      tr("Host"), tr("Port"),
                             tr("Database name"), tr("User"), tr("Password")};
    // Runs over labels_ but indexes texts, so texts must have at least as many entries as there
    // are labels.
    for (int i = 0; i < labels_.size(); ++i)
        labels_.at(i)->setText(texts[i]);
    pushButtonTest->setText(tr("Test"));
    pushButtonCancel->setText(tr("Cancel"));
    pushButtonOk->setText(tr("OK"));
    lineEditPassword->setPlaceholderText(tr("kept in the secret store, not in Orvex.ini"));
}
