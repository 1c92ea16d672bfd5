// The home form's "Worklist" button against wlmscpfs and the patient
// register, as the user goes through it: the worklist dialog, the question
// for an item without a readable name, the choice among stored patients when
// the register is not sure, the patient opened, and the message of a failure
// in the user's language.

#include "core/settings.h"
#include "dicom/worklistdialog.h"
#include "patients/patientchoicedialog.h"
#include "patients/patientstore.h"
#include "recording/avrecorder.h"
#include "shell/mainform.h"
#include "tests/dicom/dicomtestsupport.h"
#include "tests/patients/patientsdbkit.h"
#include "tests/shell/shelltestkit.h"
#include "tests/support/testhome.h"
#include "tests/support/testwindows.h"

#include <QDate>
#include <QLabel>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTranslator>

using namespace ShellTestKit;
using PatientsTestKit::sql;

namespace {

// Sorted by uuid, so that callers can compare whole lists: "wl3-a" always stands before "wl3-z".
QStringList uuidsWithId(const QString &id)
{
    QList<QList<QVariant>> rows;
    sql(QStringLiteral("SELECT uuid FROM user WHERE idno=? ORDER BY uuid"), {id}, &rows);
    QStringList uuids;
    for (const auto &row : rows)
        uuids << row.at(0).toString();
    return uuids;
}

// Looks up the patient's order for today and gives its accession number only when exactly one was
// found. Zero gives "none" and any other result "failed", so a lookup that went wrong cannot pass
// for a patient without an order.
QString accessionOfOrder(const QString &uuid)
{
    QObject receiver;
    ExamOrder order;
    // Today is also the date that initTestCase() writes into the worklist entries, there as
    // yyyyMMdd.
    const int found = PatientStore::order(
        uuid, QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")), &receiver, &order);
    return found == 1 ? order.accessionNumber : found == 0 ? QStringLiteral("none") : "failed";
}

// Marks every text of the home form and of taking an item that it
// translates: what the user is told comes through the translation.
class MarkingTranslator : public QTranslator
{
public:
    // No translation file is loaded, so the base class would call itself empty, and
    // installTranslator() returns false for an empty translator.
    bool isEmpty() const override { return false; }
    QString translate(const char *context, const char *source, const char * = nullptr,
                      int = -1) const override
    {
        // A null string tells Qt that this translator has no text, so it goes on to the next one
        // and in the end to the source text. Other contexts therefore keep their wording.
        if (qstrcmp(context, "MainForm") != 0 && qstrcmp(context, "WorklistTake") != 0)
            return QString();
        // "Warning" becomes "[xx] Warning". A text put together from two translated parts carries
        // the mark twice, which shows that each part went through the translation.
        return QStringLiteral("[xx] ") + QString::fromUtf8(source);
    }
};

// What the user went through taking one item.
struct Taking
{
    // The classes of the dialogs that opened, in order (one that shows
    // again after a question, once).
    QStringList dialogs;
    // The texts of the message boxes.
    QStringList messages;
    // The titles of the same boxes, as the watcher recorded them. Unlike messages, takeItem() adds
    // no line of its own here.
    QStringList titles;
    // The message and the rows ("ID|name") of the patient choice.
    QString choiceMessage;
    QStringList candidates;
    // The patients opened.
    QStringList opened;
};

// Which button takeItem() clicks in the patient choice. The data table carries it as int, and the
// test casts it back.
enum class Choice
{
    // Opens the row that chosenName selected. With an empty chosenName takeItem() selects nothing,
    // and the dialog's own selection decides.
    OpenChosen,
    RegisterNew,
    Cancel
};

} // namespace

// The worklist server and the register are shared by all tests, while the form is made anew for
// each. The tests stay independent because each test, and each data row, has its own accession
// number and patient ID; a new test needs its own entry in initTestCase().
class TestMainFormWorklist : public QObject
{
    Q_OBJECT

    std::unique_ptr<MainForm> form;
    // The worklist server is started on this folder. Members are destroyed in reverse order, so
    // server_ goes first and the folder is removed after it.
    QTemporaryDir folder_;
    DicomTest::Peer server_;

    // Clicks "Worklist" on the new-patient page, opens the item with this
    // accession number, answers the message boxes with answers and the
    // patient choice with choice (the row whose name contains chosenName),
    // and waits until the taking has ended.
    Taking takeItem(const QString &accession, const QList<bool> &answers = {},
                    Choice choice = Choice::Cancel, const QString &chosenName = QString())
    {
        Taking taking;
        // Set up before the first click, so that no opened patient is missed.
        QSignalSpy spy(form.get(), &MainForm::sig_showDiagnosticForm);
        form->findChild<QPushButton *>("pushButtonNewPatient")->click();
        ModalWatcher watcher(answers);
        // Outlives the single call of the handler below, which runs once for each sight of a
        // dialog. Without it, a worklist that shows again after a "No" would have the same item
        // opened a second time.
        bool chosen = false;
        // Handles the dialogs: the worklist gets its item selected, the patient choice gets its
        // button clicked, and anything else is rejected. It must be in place before "Worklist" is
        // clicked. The message boxes are answered from the list given to the watcher, whose texts
        // and titles are copied at the end.
        watcher.onDialog = [&](QDialog *dialog) {
            const QString className = QString::fromLatin1(dialog->metaObject()->className());
            // Only the last name is compared: the worklist seen twice in a row counts once, but
            // worklist, choice, worklist would give three entries.
            if (taking.dialogs.isEmpty() || taking.dialogs.constLast() != className)
                taking.dialogs << className;
            if (auto *worklist = qobject_cast<WorklistDialog *>(dialog)) {
                // Back in the worklist after a refused question: closed. (The
                // watcher may see it again while it closes after a "Yes".)
                if (chosen) {
                    // The click waits until this handler has returned. By then the dialog may be
                    // deleted or already closed, hence the QPointer and the check for visibility.
                    const QPointer<WorklistDialog> open(worklist);
                    QTimer::singleShot(0, [open] {
                        if (open && open->isVisible())
                            open->findChild<QPushButton *>("pushButtonClose")->click();
                    });
                    return;
                }
                chosen = true;
                auto *table = worklist->findChild<QTableWidget *>("tableWidgetItems");
                // The wait keeps processing events, so the server's answer can arrive. A query
                // that ends without rows uses up the 30 seconds and leaves listed false, which
                // skips the search.
                const bool listed = QTest::qWaitFor(
                    [&] { return !worklist->isQuerying() && table->rowCount() > 0; }, 30000);
                for (int row = 0; listed && row < table->rowCount(); ++row) {
                    // Column 4 is read as the accession number; a change to the columns of
                    // WorklistDialog has to be followed here.
                    if (table->item(row, 4)->text() == accession) {
                        table->selectRow(row);
                        // Clicked once the watcher is back: it answers the
                        // question that may follow.
                        QTimer::singleShot(0, worklist->findChild<QPushButton *>("pushButtonOpen"),
                                           &QPushButton::click);
                        return;
                    }
                }
                // The item was not found. Closing the dialog lets the taking end, and the test
                // then fails because the patient, dialog or message it expects is absent.
                worklist->reject();
                return;
            }
            if (qobject_cast<PatientChoiceDialog *>(dialog)) {
                taking.choiceMessage = dialog->findChild<QLabel *>("labelMessage")->text();
                auto *table = dialog->findChild<QTableWidget *>("tableWidgetPatients");
                for (int row = 0; row < table->rowCount(); ++row) {
                    const QString name = table->item(row, 1)->text();
                    // Column 0 is the ID and column 1 the name, giving rows that begin like
                    // "WL-21|".
                    taking.candidates << table->item(row, 0)->text() + QLatin1Char('|') + name;
                    if (!chosenName.isEmpty() && name.contains(chosenName))
                        table->selectRow(row);
                }
                const char *button = choice == Choice::OpenChosen    ? "pushButtonOpenChosen"
                                     : choice == Choice::RegisterNew ? "pushButtonAlternative"
                                                                     : "pushButtonCancel";
                dialog->findChild<QPushButton *>(QLatin1String(button))->click();
                return;
            }
            // An unexpected dialog must not hold up the run. Its class name is already in
            // taking.dialogs, where a comparison brings it to light.
            dialog->reject();
        };
        form->findChild<QPushButton *>("pushButtonWorklist")->click();
        // Taking goes on after the worklist closed, without blocking the form.
        if (!QTest::qWaitFor([this] { return !form->isTakingWorklistItem(); }, 60000))
            taking.messages << QStringLiteral("the taking did not end");
        taking.messages += watcher.texts;
        taking.titles = watcher.titles;
        // The first argument of the signal is the patient's uuid. Each emission is kept, so a
        // patient opened twice would show as two entries.
        for (const QList<QVariant> &signal : qAsConst(spy))
            taking.opened << signal.at(0).toString();
        return taking;
    }

private slots:
    void initTestCase()
    {
        // Set before init() first asks for the recorder and builds a form, so that it is in the
        // environment by then.
        qputenv("ORVEX_SIMULATE", "1");
        // Forms and dialogs come and go between the tests; closing the last window would otherwise
        // make Qt ask the application to quit.
        qApp->setQuitOnLastWindowClosed(false);
        QVERIFY(folder_.isValid());
        const QString today = QDate::currentDate().toString(QStringLiteral("yyyyMMdd"));
        // Builds an entry for today. The name is UTF-8, as the character set ISO_IR 192 says. A
        // UID may hold only digits and dots, so the letters of the accession number are dropped:
        // "ACC701" gives a UID ending in ".701".
        auto entry = [&today](const char *name, const char *id, const char *accession) {
            DicomTest::WorklistEntry e{"ISO_IR 192",
                                       QString::fromUtf8(name),
                                       QLatin1String(id),
                                       QLatin1String(accession),
                                       QStringLiteral("1.2.826.0.1.3680043.9.7785.") +
                                           QLatin1String(accession).mid(3),
                                       "ES",
                                       "ORVEX",
                                       today,
                                       "0800",
                                       "19700102",
                                       "F"};
            return e;
        };
        QList<DicomTest::WorklistEntry> entries;
        // A name without "^" has only the family name, so the given name is missing as well as the
        // birth date and the sex cleared below.
        DicomTest::WorklistEntry unknown = entry("Ohnevorname", "WL-1", "ACC701");
        unknown.birthDate.clear();
        unknown.sex.clear();
        entries << unknown;
        // One ID for each row of sameIdOtherNames_data(), since a row may register a patient or
        // store an order that the next one must not find.
        entries << entry("Brandt^Otto", "WL-21", "ACC721")
                << entry("Brandt^Otto", "WL-22", "ACC722")
                << entry("Brandt^Otto", "WL-23", "ACC723");
        entries << entry("Weiß^Jörg^Maria", "WL-3", "ACC703");
        entries << entry("", "WL-41", "ACC741") << entry("", "WL-42", "ACC742")
                << entry("???^???", "WL-43", "ACC743");
        DicomTest::WorklistEntry issued = entry("Lang^Eva", "WL-5", "ACC705");
        issued.issuer = QStringLiteral("HOSP-A");
        entries << issued;
        entries << entry("Roth^Ida", "WL-6", "ACC706");
        // The port is known only once the server runs, so the settings are written afterwards; 0
        // means that it did not start.
        const quint16 port =
            DicomTest::startWorklistServer(server_, folder_.path(), QStringLiteral("RIS"), entries);
        QVERIFY(port != 0);
        // These have to agree with the server: "RIS" is the title it was started with, and "ORVEX"
        // stands in each entry.
        Settings::write(QStringLiteral("worklist.host"), QStringLiteral("127.0.0.1"));
        Settings::write(QStringLiteral("worklist.port"), QString::number(port));
        Settings::write(QStringLiteral("worklist.aet"), QStringLiteral("RIS"));
        Settings::write(QStringLiteral("pacs.ourae"), QStringLiteral("ORVEX"));
    }

    void init()
    {
        form = std::make_unique<MainForm>(UtilHelper::instance()->recorder());
        form->resize(800, 600);
        form->show();
        QVERIFY(TestWindows::waitExposed(form.get()));
    }

    // Runs after a failed test too, so no form is left over for the next one.
    void cleanup() { form.reset(); }

    // Neither birth date, nor sex, nor given name: the patient is registered
    // with them unknown and opened.
    void missingDemographicsStayUnknown()
    {
        const Taking taking = takeItem(QStringLiteral("ACC701"));
        QCOMPARE(taking.messages, QStringList());
        QCOMPARE(taking.dialogs, QStringList{"WorklistDialog"});
        QCOMPARE(taking.opened.size(), 1);
        const QString uuid = taking.opened.first();
        QCOMPARE(uuidsWithId(QStringLiteral("WL-1")), QStringList{uuid});
        QList<QList<QVariant>> rows;
        QVERIFY(sql(QStringLiteral("SELECT fnam,lnam,gend,bday FROM user WHERE uuid=?"), {uuid},
                    &rows));
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows.at(0).at(0).toString(), QString());
        QCOMPARE(rows.at(0).at(1).toString(), QStringLiteral("Ohnevorname"));
        QCOMPARE(rows.at(0).at(2).toInt(), int(Patient::UnknownGender));
        // Only the date part is compared, ten characters as in "1970-01-02".
        QCOMPARE(rows.at(0).at(3).toString().left(10), Patient::unknownBirthdayColumn());
        // In the table an unknown birthday is a marker value; loaded into a Patient, it has to
        // come back as an empty string.
        Patient patient;
        QVERIFY(PatientStore::load(uuid, form.get(), &patient));
        QCOMPARE(patient.firstName, QString());
        QCOMPARE(patient.lastName, QStringLiteral("Ohnevorname"));
        QCOMPARE(patient.gender, int(Patient::UnknownGender));
        QCOMPARE(patient.birthday, QString());
        QVERIFY(!patient.isBirthdayKnown());
        QCOMPARE(accessionOfOrder(uuid), QStringLiteral("ACC701"));
    }

    // Patients with the item's ID but other names: the user sees them and
    // decides.
    void sameIdOtherNames_data()
    {
        QTest::addColumn<QString>("accession");
        QTest::addColumn<QString>("id");
        QTest::addColumn<int>("choice");
        // Empty means that no patient is opened; otherwise it is the uuid expected.
        QTest::addColumn<QString>("opened"); // "new": a new patient
        QTest::newRow("open the chosen one") << "ACC721"
                                             << "WL-21" << int(Choice::OpenChosen) << "wl21-b";
        QTest::newRow("register a new patient") << "ACC722"
                                                << "WL-22" << int(Choice::RegisterNew) << "new";
        QTest::newRow("cancel") << "ACC723"
                                << "WL-23" << int(Choice::Cancel) << "";
    }

    void sameIdOtherNames()
    {
        QFETCH(QString, accession);
        QFETCH(QString, id);
        QFETCH(int, choice);
        QFETCH(QString, opened);
        // "WL-21" becomes "wl21", so the patients below are "wl21-a" and "wl21-b", the latter
        // being the uuid named in the data.
        const QString prefix = id.toLower().remove(QLatin1Char('-'));
        // The item says Brandt Otto. Anna Brandt shares only the family name with it and Otto
        // Krause only the given name, so neither is a full match and the user has to be asked.
        QVERIFY(!PatientsTestKit::insertUser(prefix + "-a", id, "Anna", "Brandt", 1, "1970-01-02")
                     .isEmpty());
        QVERIFY(!PatientsTestKit::insertUser(prefix + "-b", id, "Otto", "Krause", 0, "1950-03-04")
                     .isEmpty());
        const QStringList before = uuidsWithId(id);
        const Taking taking = takeItem(accession, {}, Choice(choice), QStringLiteral("Krause"));
        QCOMPARE(taking.messages, QStringList());
        QCOMPARE(taking.dialogs, (QStringList{"WorklistDialog", "PatientChoiceDialog"}));
        QCOMPARE(taking.choiceMessage,
                 QStringLiteral("The ID %1 is in the register, but not with the name Brandt Otto.\n"
                                "Choose the patient of this examination, or register a new "
                                "patient.")
                     .arg(id));
        QCOMPARE(taking.candidates.size(), 2);
        QVERIFY2(taking.candidates.at(0).startsWith(id + "|") &&
                     taking.candidates.at(0).contains("Anna"),
                 qPrintable(taking.candidates.join(',')));
        QVERIFY2(taking.candidates.at(1).startsWith(id + "|") &&
                     taking.candidates.at(1).contains("Krause"),
                 qPrintable(taking.candidates.join(',')));
        // Cancelled: no patient was added, and neither of the stored ones received the order.
        if (opened.isEmpty()) {
            QCOMPARE(taking.opened, QStringList());
            QCOMPARE(uuidsWithId(id), before);
            for (const QString &uuid : before)
                QCOMPARE(accessionOfOrder(uuid), QStringLiteral("none"));
            return;
        }
        QCOMPARE(taking.opened.size(), 1);
        const QString uuid = taking.opened.first();
        if (opened == QLatin1String("new")) {
            QVERIFY(!before.contains(uuid));
            // The two stored above and the new one, which shares their ID.
            QCOMPARE(uuidsWithId(id).size(), 3);
            Patient patient;
            QVERIFY(PatientStore::load(uuid, form.get(), &patient));
            QCOMPARE(patient.lastName, QStringLiteral("Brandt"));
            QCOMPARE(patient.firstName, QStringLiteral("Otto"));
        } else {
            QCOMPARE(uuid, opened);
            QCOMPARE(uuidsWithId(id), before);
        }
        QCOMPARE(accessionOfOrder(uuid), accession);
        // The order may belong to the opened patient only. For "new" both stored patients are
        // checked here, for "wl21-b" just "wl21-a".
        for (const QString &other : before) {
            if (other != uuid)
                QCOMPARE(accessionOfOrder(other), QStringLiteral("none"));
        }
    }

    // Of two patients with the item's ID, the one with its name (in another
    // letter case, with spaces; the middle name not compared) is opened at
    // once, though the other comes first.
    void exactMatchOpenedWithoutAsking()
    {
        QVERIFY(!PatientsTestKit::insertUser("wl3-a", "WL-3", "Anna", QStringLiteral("Weiß"), 1,
                                             "1970-01-02")
                     .isEmpty());
        // Sex and birth date differ from the item's, while Anna above has both as the item does.
        // The patient is still found, so here the name decides.
        QVERIFY(!PatientsTestKit::insertUser("wl3-z", "WL-3", QStringLiteral(" JÖRG "),
                                             QStringLiteral("weiß "), 0, "1950-03-04")
                     .isEmpty());
        // The choice is left at Cancel: had the register asked, no patient would be opened and the
        // test would fail.
        const Taking taking = takeItem(QStringLiteral("ACC703"));
        QCOMPARE(taking.messages, QStringList());
        QCOMPARE(taking.dialogs, QStringList{"WorklistDialog"});
        QCOMPARE(taking.opened, QStringList{"wl3-z"});
        QCOMPARE(uuidsWithId(QStringLiteral("WL-3")), (QStringList{"wl3-a", "wl3-z"}));
        QCOMPARE(accessionOfOrder(QStringLiteral("wl3-z")), QStringLiteral("ACC703"));
        QCOMPARE(accessionOfOrder(QStringLiteral("wl3-a")), QStringLiteral("none"));
    }

    // An item without a readable name is taken only when the user says so;
    // refused, nothing is stored.
    void unreadableNameNeedsConfirmation_data()
    {
        QTest::addColumn<QString>("accession");
        QTest::addColumn<QString>("id");
        QTest::addColumn<bool>("yes");
        QTest::newRow("no name, refused") << "ACC741"
                                          << "WL-41" << false;
        QTest::newRow("no name, confirmed") << "ACC742"
                                            << "WL-42" << true;
        QTest::newRow("question marks, refused") << "ACC743"
                                                 << "WL-43" << false;
    }

    void unreadableNameNeedsConfirmation()
    {
        QFETCH(QString, accession);
        QFETCH(QString, id);
        QFETCH(bool, yes);
        const Taking taking = takeItem(accession, {yes});
        QCOMPARE(taking.messages, QStringList{"The patient of this item has no readable name.\n"
                                              "Take the item anyway?"});
        // After a refusal the worklist may show again; takeItem() then closes it and lists it
        // once.
        QCOMPARE(taking.dialogs, QStringList{"WorklistDialog"});
        if (!yes) {
            QCOMPARE(taking.opened, QStringList());
            QCOMPARE(uuidsWithId(id), QStringList());
            return;
        }
        QCOMPARE(taking.opened.size(), 1);
        QCOMPARE(uuidsWithId(id), taking.opened);
        QCOMPARE(accessionOfOrder(taking.opened.first()), accession);
    }

    // The item names its issuer of the ID; the patient registered by hand
    // has none noted, so he is offered, and once chosen he is the item's
    // patient.
    void issuerNotedWhenChosen()
    {
        // The name equals the item's, so the issuer alone keeps this from being a sure match.
        QVERIFY(!PatientsTestKit::insertUser("wl5-a", "WL-5", "Eva", "Lang", 1, "1970-01-02")
                     .isEmpty());
        const Taking first = takeItem(QStringLiteral("ACC705"), {}, Choice::OpenChosen);
        QCOMPARE(first.messages, QStringList());
        QCOMPARE(first.dialogs, (QStringList{"WorklistDialog", "PatientChoiceDialog"}));
        QCOMPARE(
            first.choiceMessage,
            QStringLiteral("The ID WL-5 is in the register, but not with the name Lang Eva and "
                           "the issuer of the ID HOSP-A.\n"
                           "Choose the patient of this examination, or register a new "
                           "patient."));
        QCOMPARE(first.candidates.size(), 1);
        QCOMPARE(first.opened, QStringList{"wl5-a"});
        // The same item once more, now with Cancel as the choice. It opens the patient without a
        // question only because the first taking noted the issuer with him.
        const Taking again = takeItem(QStringLiteral("ACC705"));
        QCOMPARE(again.dialogs, QStringList{"WorklistDialog"});
        QCOMPARE(again.opened, QStringList{"wl5-a"});
        QCOMPARE(uuidsWithId(QStringLiteral("WL-5")), QStringList{"wl5-a"});
    }

    // The register refuses the patient: the user is told in his language,
    // the driver's words go to the log only.
    void failureToldInTheUsersLanguage()
    {
        QVERIFY(PatientsTestKit::refusePatients(true));
        // A failed check returns from the test at once; the guard lets the register accept
        // patients again even then.
        auto allow = qScopeGuard([] { PatientsTestKit::refusePatients(false); });
        MarkingTranslator translator;
        QVERIFY(QCoreApplication::installTranslator(&translator));
        // Declared after the translator, so it runs before the translator is destroyed.
        auto uninstall =
            qScopeGuard([&translator] { QCoreApplication::removeTranslator(&translator); });
        DicomTest::LogCapture log;
        const Taking taking = takeItem(QStringLiteral("ACC706"));
        QCOMPARE(taking.opened, QStringList());
        QCOMPARE(taking.titles, QStringList{"[xx] Warning"});
        // The whole text is compared, so any words of the driver added to the box would fail here.
        // The check of the log below shows that they were written there.
        QCOMPARE(taking.messages,
                 QStringList{"[xx] Failed to take the worklist item!\n"
                             "[xx] The patient could not be stored in the patient database."});
        QCOMPARE(uuidsWithId(QStringLiteral("WL-6")), QStringList());
        const QStringList lines = log.lines();
        QVERIFY2(!lines.filter(QStringLiteral("patients are refused")).isEmpty(),
                 qPrintable(lines.join('\n')));
    }
};

// The .moc file is included below because the Q_OBJECT class is defined in this source file. Qt
// Test finds the test slots through the meta-object it holds.
ORVEX_TEST_MAIN(TestMainFormWorklist)
#include "tst_mainformworklist.moc"
