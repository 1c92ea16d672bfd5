// The examination form: the header in both name orders, the tabs with their
// indicators, "Modify" in the patient editor, full screen on the camera tab,
// opening a patient from another tab, and unknown patients.

#include "app/utilhelper.h"
#include "capture/backend/simulateddevices.h"
#include "core/settings.h"
#include "exam/diagnosticcamerapage.h"
#include "exam/diagnosticform.h"
#include "exam/diagnosticrecordpage.h"
#include "exam/scrollareathumbnail.h"
#include "exam/thumbnailwidget.h"
#include "patients/patientinfodialog.h"
#include "patients/record.h"
#include "recording/avrecorder.h"
#include "tests/dicom/dicomtestsupport.h"
#include "tests/patients/patientstestkit.h"
#include "tests/shell/shelltestkit.h"
#include "tests/support/shownlabel.h"
#include "tests/support/testhome.h"
#include "tests/support/testwindows.h"
#include "viewer/cameraviewerstackedwidget.h"
#include "viewer/cameraviewerwidget.h"

#include <QDir>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTimer>
#include <QTemporaryDir>
#include <QToolButton>
#include <QUuid>

#include <memory>

using namespace ShellTestKit;

namespace {
// The form without braces, 36 characters with dashes, is also how uuids go into the database here.
// The value is random, so patients inserted by different tests do not collide, and a value that
// was never inserted stands for an unknown patient.
QString newUuid()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}
} // namespace

// Qt Test runs the private slots in the order they are declared, with init() and cleanup() around
// each test and each data row. The form and the capture folder are new every time, while the
// database, the settings and the UtilHelper hub last for the whole run. A test therefore has to
// leave Anne's row as it was. The patients a test inserts are not removed here, and several ID
// numbers come up again in later tests, so the order of the slots can matter.
class TestDiagnosticForm : public QObject
{
    Q_OBJECT

    std::unique_ptr<DiagnosticForm> form;
    // The capture folder that the "path" setting names. It is replaced in init() and not in
    // cleanup(), so the files of a test stay on disk until the next test starts.
    std::unique_ptr<QTemporaryDir> root;
    // Uuid of the patient inserted once in initTestCase(). Many tests expect her header to be
    // "1001  --  Anne Smith", so none of them may store a change to her.
    QString anne;

    // Callers use the result without checking it, so the warning puts the missing name in the log
    // first. QVERIFY cannot stand here, because it returns without a value and this function has
    // to return one.
    template <class T> T *child(const char *name)
    {
        // The search goes through the whole widget tree and needs both the object name and the
        // type to fit. Renaming a widget in the form, or changing its class, therefore ends in
        // null here.
        T *found = form->findChild<T *>(QLatin1String(name));
        if (!found)
            qWarning() << "no child" << name;
        return found;
    }
    // This is the string the label was given, markup included. It cannot tell whether the label
    // draws that markup as rich text, which is why headerShowsTheStoredTexts() also goes through
    // ShownLabel.
    QString shownHeader() { return child<QLabel>("labelPatient")->text(); }
    // Clicks the tile of file in grid, as the user selects it.
    static void selectTile(ScrollAreaThumbnail *grid, const QString &file)
    {
        // The grid's content widget must exist already, so callers first wait until files()
        // contains the file.
        const auto tiles = grid->widget()->findChildren<ThumbnailWidget *>();
        for (ThumbnailWidget *tile : tiles) {
            if (tile->file() == file) {
                // The position is in the tile's own coordinates, so it holds wherever the tile
                // lies in the grid.
                QTest::mousePress(tile, Qt::LeftButton, {}, tile->rect().center());
                QTest::mouseRelease(tile, Qt::LeftButton, {}, tile->rect().center());
                return;
            }
        }
        // Reached only when no tile matched. QFAIL marks the running test as failed but returns
        // from this helper only, so the caller goes on and may report further failures.
        QFAIL("no tile of the file");
    }
    // Opens the patient and waits until the form shows him: his header, ""
    // when he could not be read (or the uuid is empty).
    QString open(const QString &uuid)
    {
        // Both spies exist before openPatient() is called, so an answer given during the call is
        // counted too. Waiting for either signal ends the wait early for an unknown patient
        // instead of running into the time limit.
        QSignalSpy opened(form.get(), &DiagnosticForm::patientOpened);
        QSignalSpy missing(form.get(), &DiagnosticForm::patientNotFound);
        form->openPatient(uuid);
        // For an empty uuid no signal is awaited. The header is read straight after the call, so
        // the form has to clear it within openPatient().
        if (uuid.isEmpty())
            return shownHeader();
        // The text returned after ten seconds without an answer equals no expected header and is
        // not empty either, so a form that hangs cannot pass for "patient not found".
        if (!QTest::qWaitFor([&] { return opened.count() + missing.count() > 0; }, 10000))
            return QStringLiteral("(no answer)");
        // The header comes from the signal's argument and not from the label, so tests compare
        // both to see that listeners and the user get the same text. An empty spy here means that
        // patientNotFound ended the wait.
        return opened.isEmpty() ? QString() : opened.first().first().toString();
    }
    // 0 is the camera page, 1 the patient info and 2 the record page, the same order as the list
    // from indicators().
    int page() { return child<QStackedWidget>("stackedWidgetDiagnosticForm")->currentIndex(); }
    // The indicators shown, in tab order (camera, patient info, record).
    QList<bool> indicators()
    {
        // isVisible() is true only when every parent is shown as well. The result means something
        // only because init() shows the form and waits for it.
        return {child<QLabel>("labelIndicatorCamera")->isVisible(),
                child<QLabel>("labelIndicatorPatientInfo")->isVisible(),
                child<QLabel>("labelIndicatorDiagnosticRecord")->isVisible()};
    }

private slots:
    void initTestCase()
    {
        // Set before the first form is made and before the hub is asked for its recorder. If the
        // simulation were not on, the check below would fail, and Qt Test would then run none of
        // the tests.
        qputenv("ORVEX_SIMULATE", "1");
        qputenv("ORVEX_SIMULATE_SIZE", "640x360");
        QVERIFY(SimulatedDevices::enabled());
        // Windows come and go between tests. By default the closing of the last one asks the
        // application to quit, while later tests still need its event loop.
        qApp->setQuitOnLastWindowClosed(false);
        // insertUser() hands back the uuid, and an empty string counts as failure. Without Anne
        // nearly every test would fail, so the run ends here in that case.
        anne = PatientsTestKit::insertUser(newUuid(), "1001", "Anne", "Smith", 2, "1980-05-06");
        QVERIFY(!anne.isEmpty());
    }

    void init()
    {
        root = std::make_unique<QTemporaryDir>();
        // Written before the form is made, so nothing in the form can pick up the folder of the
        // test before.
        Settings::write(QStringLiteral("path"), root->path());
        // The name order lives in the hub and outlasts the form. The header() test leaves it
        // flipped, and the other tests expect the first name first.
        UtilHelper::instance()->setNameLastFirst(false);
        form = std::make_unique<DiagnosticForm>(UtilHelper::instance()->recorder());
        form->resize(1200, 700);
        form->show();
        // Clicks, focus and isVisible() depend on a window that is really shown, so no test starts
        // before that.
        QVERIFY(TestWindows::waitExposed(form.get()));
    }

    void cleanup()
    {
        // The form goes before the camera is closed, so it no longer follows the shared hub when
        // that happens. cleanup() also runs after a failed test, so a camera left open by a test
        // that returned early is closed before the next one.
        form.reset();
        UtilHelper::instance()->closeCamera();
    }

    void startsOnTheCameraTabWithoutPatient()
    {
        QCOMPARE(page(), 0);
        QVERIFY(child<QPushButton>("pushButtonCamera")->isChecked());
        // The outer parentheses keep the commas of the braced list from being read as separate
        // macro arguments.
        QCOMPARE(indicators(), (QList<bool>{true, false, false}));
        QCOMPARE(shownHeader(), QString());
        QCOMPARE(form->patient(), QString());
        QCOMPARE(child<QPushButton>("pushButtonCamera")->toolTip(), QStringLiteral("Camera"));
        QCOMPARE(child<QPushButton>("pushButtonPatientInfo")->toolTip(),
                 QStringLiteral("Patient Info"));
        QCOMPARE(child<QPushButton>("pushButtonDiagnosticRecord")->toolTip(),
                 QStringLiteral("Diagnostic Record"));
        // Without a report wizard handed in, its button is there, disabled.
        QVERIFY(child<QToolButton>("toolButtonReport")->isVisible());
        // Visible and enabled are checked apart, because a hidden button would pass the second
        // check alone.
        QVERIFY(!child<QToolButton>("toolButtonReport")->isEnabled());
    }

    // The report button opens the wizard handed in, over the current page,
    // for the opened patient.
    void reportButtonOpensTheWizard()
    {
        QWidget *parent = nullptr;
        QString uuid;
        int calls = 0;
        // The opener writes to local variables by reference, so it may not be called once this
        // function has returned. It is taken out again at the end.
        form->setReportOpener([&](QWidget *p, const Examination &examination) {
            parent = p;
            uuid = examination.uuid();
            ++calls;
        });
        auto *report = child<QToolButton>("toolButtonReport");
        // Handing in an opener is enough to enable the button, even with no patient. The click
        // that follows must then be ignored by the form itself, which is why the call count stays
        // at 0.
        QVERIFY(report->isEnabled());
        // Nobody opened: nothing to report on.
        report->click();
        QCOMPARE(calls, 0);
        QVERIFY(!open(anne).isEmpty());
        // Leaves the default page first. On the camera tab, a parent that was fixed to the first
        // page would pass unnoticed.
        child<QPushButton>("pushButtonDiagnosticRecord")->click();
        report->click();
        QCOMPARE(calls, 1);
        QCOMPARE(uuid, anne);
        QCOMPARE(parent, child<QStackedWidget>("stackedWidgetDiagnosticForm")->currentWidget());
        QCOMPARE(parent->objectName(), QStringLiteral("stackedWidgetPageDiagnosticRecord"));
        // An empty opener disables the button again, so the form follows the opener in both
        // directions.
        form->setReportOpener(nullptr);
        QVERIFY(!report->isEnabled());
    }

    // Each row gives one name twice: with a space for the header, and with a dash for the hub,
    // whose form also shows up in the names of capture folders.
    void header_data()
    {
        QTest::addColumn<bool>("lastFirst");
        QTest::addColumn<QString>("header");
        QTest::addColumn<QString>("hubName");
        QTest::newRow("first name first") << false << "1001  --  Anne Smith"
                                          << "Anne-Smith";
        QTest::newRow("last name first") << true << "1001  --  Smith Anne"
                                         << "Smith-Anne";
    }

    // The header and the hub's current patient in the hub's name order, and
    // again after the order changed.
    void header()
    {
        QFETCH(bool, lastFirst);
        QFETCH(QString, header);
        QFETCH(QString, hubName);
        // Set before the patient is opened, so this part tests the order at opening. The part
        // below tests a change while the patient is shown.
        UtilHelper::instance()->setNameLastFirst(lastFirst);
        QCOMPARE(open(anne), header);
        QCOMPARE(shownHeader(), header);
        QCOMPARE(form->patient(), anne);
        QCOMPARE(UtilHelper::instance()->patientId(), QStringLiteral("1001"));
        QCOMPARE(UtilHelper::instance()->patientName(), hubName);

        // The "Name Format" menu flips the order through the hub.
        UtilHelper::instance()->setNameLastFirst(!lastFirst);
        // The other row's header. With lastFirst false the test starts with "Anne Smith" and must
        // now see "Smith Anne".
        const QString flipped = lastFirst ? QStringLiteral("1001  --  Anne Smith")
                                          : QStringLiteral("1001  --  Smith Anne");
        // Read without waiting and without opening the patient again, so the label must be
        // rewritten during setNameLastFirst().
        QCOMPARE(shownHeader(), flipped);
        // The prefix "1001  --  " is ten characters long (4 + 2 + 2 + 2), so mid(10) leaves "Smith
        // Anne", and the replacement makes "Smith-Anne" of it. An ID of another length would need
        // another offset.
        QCOMPARE(UtilHelper::instance()->patientName(), flipped.mid(10).replace(' ', '-'));
    }

    void unknownOrEmptyPatientGivesNoHeader()
    {
        // Anne comes first so that there is a header to clear. On a fresh form the empty checks
        // below would pass without the form doing anything.
        QCOMPARE(open(anne), QStringLiteral("1001  --  Anne Smith"));
        QCOMPARE(open(QString()), QString());
        QCOMPARE(shownHeader(), QString());
        // A new uuid has no row, so this goes through patientNotFound, unlike the empty uuid
        // before it. Header, patient and the hub's patient ID must all end up empty.
        QCOMPARE(open(newUuid()), QString());
        QCOMPARE(shownHeader(), QString());
        QCOMPARE(form->patient(), QString());
        QCOMPARE(UtilHelper::instance()->patientId(), QString());
    }

    // Each row stores texts that a QLabel left to detect the format itself could take for rich
    // text and draw as something else, or drop in part.
    void headerShowsTheStoredTexts_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("last");
        QTest::newRow("tags") << "<b>bold</b>"
                              << "<i>x</i>"
                              << "Smith";
        QTest::newRow("entities and a line break") << "a &amp; b"
                                                   << "&lt;c&gt;"
                                                   << "d<br>e";
        QTest::newRow("a table and a picture") << "<table><tr><td>1</td></tr></table>"
                                               << "<img src=\"x.png\">"
                                               << "y";
    }

    // The header shows the patient's ID and name as they are stored, markup
    // and all, and tells the same text to whoever listens.
    void headerShowsTheStoredTexts()
    {
        QFETCH(QString, id);
        QFETCH(QString, first);
        QFETCH(QString, last);
        // Each row inserts a patient of its own under a new uuid, so the rows do not affect each
        // other.
        const QString uuid =
            PatientsTestKit::insertUser(newUuid(), id, first, last, 2, "1980-05-06");
        QVERIFY(!uuid.isEmpty());
        // First name before last name, because init() has reset the order.
        const QString header = id + "  --  " + first + ' ' + last;
        QCOMPARE(open(uuid), header);
        // The signal's text was compared above. This compares what the label displays, which
        // differs from it as soon as markup is interpreted.
        QCOMPARE(ShownLabel::text(child<QLabel>("labelPatient")), header);
        QCOMPARE(UtilHelper::instance()->patientId(), id);
    }

    void tabsSwitchPagesAndIndicators()
    {
        QCOMPARE(open(anne), QStringLiteral("1001  --  Anne Smith"));
        child<QPushButton>("pushButtonPatientInfo")->click();
        QCOMPARE(page(), 1);
        QCOMPARE(indicators(), (QList<bool>{false, true, false}));
        // The editor shows the patient read-only, inside the form.
        QVERIFY(form->patientInfo()->isVisible());
        // The editor is a dialog class. As a window it would float beside the form and not fill
        // the tab.
        QVERIFY(!form->patientInfo()->isWindow());
        auto *lastName = form->patientInfo()->findChild<QLineEdit *>("lineEditLastName");
        QCOMPARE(lastName->text(), QStringLiteral("Smith"));
        // The fields are locked until "Modify" is clicked, which later tests use to tell whether
        // an edit is open.
        QVERIFY(!lastName->isEnabled());

        child<QPushButton>("pushButtonDiagnosticRecord")->click();
        QCOMPARE(page(), 2);
        QCOMPARE(indicators(), (QList<bool>{false, false, true}));
        QVERIFY(form->recordPage()->isVisible());

        child<QPushButton>("pushButtonCamera")->click();
        QCOMPARE(page(), 0);
        QCOMPARE(indicators(), (QList<bool>{true, false, false}));
        // Going through the other tabs must not lose the patient on the camera page.
        QCOMPARE(form->cameraPage()->patient(), anne);
    }

    // Opening a patient while the record tab is shown returns to the camera tab.
    void openPatientFromRecordTab()
    {
        // A second patient is needed. If Anne were opened again, the checks could not tell a new
        // header and camera page from those already there.
        const QString bob =
            PatientsTestKit::insertUser(newUuid(), "2002", "Bob", "Jones", 1, "1970-01-01");
        QVERIFY(!bob.isEmpty());
        QCOMPARE(open(anne), QStringLiteral("1001  --  Anne Smith"));
        child<QPushButton>("pushButtonDiagnosticRecord")->click();
        QCOMPARE(page(), 2);

        // open() returns once patientOpened has come, so the page, the indicators and the camera
        // page are checked in the state a listener would find.
        QCOMPARE(open(bob), QStringLiteral("2002  --  Bob Jones"));
        QCOMPARE(page(), 0);
        QVERIFY(child<QPushButton>("pushButtonCamera")->isChecked());
        QCOMPARE(indicators(), (QList<bool>{true, false, false}));
        QCOMPARE(form->cameraPage()->patient(), bob);
    }

    // "Modify" in the editor: the stored change reaches the header and the
    // name of new capture folders at once; leaving the tab unstored drops it.
    void modifyUpdatesHeaderAndCaptureName()
    {
        const QString carl =
            PatientsTestKit::insertUser(newUuid(), "3003", "Carl", "Berg", 1, "1960-03-04");
        QVERIFY(!carl.isEmpty());
        QCOMPARE(open(carl), QStringLiteral("3003  --  Carl Berg"));
        child<QPushButton>("pushButtonPatientInfo")->click();
        auto *modify = form->patientInfo()->findChild<QPushButton *>("pushButtonModify");
        auto *lastName = form->patientInfo()->findChild<QLineEdit *>("lineEditLastName");
        QVERIFY(modify && lastName);

        // An edit that is not stored is dropped by a tab switch.
        modify->click();
        // The first click on "Modify" unlocks the fields, and a second click on the same button
        // stores them. Between the two an edit is open.
        QVERIFY(lastName->isEnabled());
        lastName->setText(QStringLiteral("Unstored"));
        // Going to another tab and back makes the editor show the stored patient again, so
        // "Unstored" must be gone from the field and must never have reached the header.
        child<QPushButton>("pushButtonCamera")->click();
        child<QPushButton>("pushButtonPatientInfo")->click();
        QCOMPARE(lastName->text(), QStringLiteral("Berg"));
        QCOMPARE(shownHeader(), QStringLiteral("3003  --  Carl Berg"));

        // A stored edit changes the header and the hub's patient name.
        if (!lastName->isEnabled())
            modify->click();
        // Whether the tab switch also ended the edit mode is left open. The condition above clicks
        // only if the fields are locked, since a click on an open edit would store it.
        QVERIFY(lastName->isEnabled());
        lastName->setText(QStringLiteral("Bergman"));
        modify->click();
        // Compared without waiting, so storing, the header and the hub's name must all be done
        // when the click returns.
        QCOMPARE(shownHeader(), QStringLiteral("3003  --  Carl Bergman"));
        QCOMPARE(UtilHelper::instance()->patientName(), QStringLiteral("Carl-Bergman"));
        QList<QList<QVariant>> rows;
        // Read from the table itself, because the widgets could show the new name without it
        // having been stored.
        QVERIFY(PatientsTestKit::sql(QStringLiteral("SELECT lnam FROM user WHERE uuid=?"), {carl},
                                     &rows));
        // value() gives an empty QVariant when no row came back, so a missing patient fails the
        // comparison and does not stop the program.
        QCOMPARE(rows.value(0).value(0).toString(), QStringLiteral("Bergman"));
    }

    // Escape in the editor, in any order with Modify and the tabs, leaves a
    // usable editor, also for the next patient.
    void escapeLeavesTheEditorUsable()
    {
        const QString dora =
            PatientsTestKit::insertUser(newUuid(), "4004", "Dora", "Esc", 1, "1975-07-07");
        QVERIFY(!dora.isEmpty());
        QCOMPARE(open(anne), QStringLiteral("1001  --  Anne Smith"));
        // The same dialog object serves Anne and then Dora, so any state that Escape leaves behind
        // would carry over to the next patient.
        PatientInfoDialog *editor = form->patientInfo();
        auto *modify = editor->findChild<QPushButton *>("pushButtonModify");
        auto *lastName = editor->findChild<QLineEdit *>("lineEditLastName");
        child<QPushButton>("pushButtonPatientInfo")->click();
        modify->click();
        QVERIFY(lastName->isEnabled());
        lastName->setFocus();
        // A QDialog answers Escape with reject() and hides itself, which would leave an empty tab.
        // The key is sent once to the field that has the focus and once to the dialog itself.
        QTest::keyClick(lastName, Qt::Key_Escape);
        QTest::keyClick(editor, Qt::Key_Escape);
        QVERIFY(editor->isVisible());
        // The round through the tabs ends on the editor's own, so a dialog that was hidden and not
        // shown again is found out here.
        for (const char *tab : {"pushButtonCamera", "pushButtonDiagnosticRecord",
                                "pushButtonPatientInfo"})
            child<QPushButton>(tab)->click();
        QVERIFY(editor->isVisible());
        QCOMPARE(lastName->text(), QStringLiteral("Smith"));

        QCOMPARE(open(dora), QStringLiteral("4004  --  Dora Esc"));
        child<QPushButton>("pushButtonPatientInfo")->click();
        QVERIFY(editor->isVisible());
        QCOMPARE(lastName->text(), QStringLiteral("Esc"));
        // A complete edit on the next patient, unlocking, typing and storing, shows that the
        // earlier Escape did not leave "Modify" out of step with the fields.
        modify->click();
        QVERIFY(lastName->isEnabled());
        lastName->setText(QStringLiteral("Escobar"));
        modify->click();
        QTRY_COMPARE(shownHeader(), QStringLiteral("4004  --  Dora Escobar"));
    }

    // Changing the ID to one another patient has, and choosing to open him:
    // the form opens him and nothing of the edit is stored.
    void takenIdNumberOpensItsHolder()
    {
        // The holder's ID must be the only "5005" at this moment, because the list compared below
        // has one entry. A later test inserts another patient with this number, so the order of
        // the two tests matters.
        const QString holder =
            PatientsTestKit::insertUser(newUuid(), "5005", "Hans", "Holder", 0, "1950-01-01");
        const QString emil =
            PatientsTestKit::insertUser(newUuid(), "6006", "Emil", "Edit", 0, "1990-01-01");
        QVERIFY(!holder.isEmpty() && !emil.isEmpty());
        QCOMPARE(open(emil), QStringLiteral("6006  --  Emil Edit"));
        child<QPushButton>("pushButtonPatientInfo")->click();
        PatientInfoDialog *editor = form->patientInfo();
        auto *modify = editor->findChild<QPushButton *>("pushButtonModify");
        modify->click();
        editor->findChild<QLineEdit *>("lineEditIDNumber")->setText(QStringLiteral("5005"));
        // Created after Emil was opened, so the count covers only the opening that the choice sets
        // off.
        QSignalSpy opened(form.get(), &DiagnosticForm::patientOpened);
        // Made before the click, because the click brings up the choice that this object answers.
        PatientsTestKit::ChoiceAnswerer choices({QStringLiteral("pushButtonOpenChosen")});
        modify->click();
        QTRY_COMPARE(opened.count(), 1);
        QCOMPARE(opened.first().first().toString(), QStringLiteral("5005  --  Hans Holder"));
        // The form's examination must be the holder's as well. A header alone could have been
        // changed without the patient behind it.
        QCOMPARE(form->examination().uuid(), holder);
        // One inner list means the choice came up once, and its single entry means it offered just
        // the holder.
        QCOMPARE(choices.listedIds, QList<QStringList>{QStringList{"5005"}});
        QList<QList<QVariant>> rows;
        QVERIFY(PatientsTestKit::sql(QStringLiteral("SELECT idno FROM user WHERE uuid=?"), {emil},
                                     &rows));
        // Emil keeps his own number: choosing the holder gives up the edit, and nothing of it is
        // written first.
        QCOMPARE(rows.value(0).value(0).toString(), QStringLiteral("6006"));
    }

    // Full screen on the camera tab leaves only the live view; on another tab
    // the bar stays.
    void fullScreenHidesBarAndThumbnails()
    {
        QCOMPARE(open(anne), QStringLiteral("1001  --  Anne Smith"));
        auto *bar = child<QWidget>("widgetButtonsDiag");
        auto *thumbnails = form->cameraPage()->findChild<QWidget *>("widgetThumbnail");
        // Both are visible before full screen, so their hiding below is a real change.
        QVERIFY(bar->isVisible() && thumbnails->isVisible());

        form->setFullScreen(true);
        QVERIFY(!bar->isVisible());
        QVERIFY(!thumbnails->isVisible());
        QVERIFY(form->cameraPage()->cameraViewer()->isVisible());

        // Leaving full screen has to bring back both widgets, not only the bar.
        form->setFullScreen(false);
        QVERIFY(bar->isVisible() && thumbnails->isVisible());

        child<QPushButton>("pushButtonPatientInfo")->click();
        // Full screen is now entered from a tab that keeps its bar. The form must remember the
        // mode, because the next tab switch depends on it.
        form->setFullScreen(true);
        QVERIFY(bar->isVisible());
        // Back on the camera tab (as the full-screen window would allow only
        // after leaving full screen) the bar and thumbnails hide again.
        child<QPushButton>("pushButtonCamera")->click();
        // The mode was set on another tab, so it has to be applied on the tab switch as well and
        // not only inside setFullScreen().
        QVERIFY(!bar->isVisible());
        QVERIFY(!thumbnails->isVisible());
        form->setFullScreen(false);
    }

    // A click on "Patient Info" while the patient is being opened: once he
    // is read, the editor shows him, and what is sent is his.
    void patientInfoClickedWhileOpening()
    {
        // A zero timer fires only once events are processed, so the click lands while open() is
        // running and not before openPatient() was called.
        QTimer::singleShot(0, child<QPushButton>("pushButtonPatientInfo"), &QPushButton::click);
        QCOMPARE(open(anne), QStringLiteral("1001  --  Anne Smith"));
        // The click must win. The form returns to the camera tab when an opening starts, and the
        // arrival of the patient's data may not switch the tab a second time.
        QCOMPARE(page(), 1);
        QCOMPARE(form->patientInfo()->findChild<QLineEdit *>("lineEditIDNumber")->text(),
                 QStringLiteral("1001"));
        QCOMPARE(form->patientInfo()->findChild<QLineEdit *>("lineEditLastName")->text(),
                 QStringLiteral("Smith"));
        // The stored patient is checked apart from the fields, because sending takes its data from
        // there and not from the widgets.
        QCOMPARE(form->patientInfo()->storedPatient().uuid, anne);
        // The record page needs the whole patient. An examination with nothing but the uuid would
        // have an empty ID number here.
        QCOMPARE(form->recordPage()->examination().patient.idNumber, QStringLiteral("1001"));
    }

    // Another patient opened while the first is being opened (as Home and
    // another patient from the list would): every page, the header, the
    // hub and the captures are the second's; the first's answer is dropped
    // and his tiles never show.
    void anotherPatientOpenedWhileOpening()
    {
        const QString dora =
            PatientsTestKit::insertUser(newUuid(), "4004", "Dora", "Dahl", 1, "1950-07-08");
        QVERIFY(!dora.isEmpty());
        // Only a row is inserted for this path and no file is written. The row is enough to reveal
        // Anne's tiles if they were loaded.
        const QString anneFile = root->filePath("1001_Anne-Smith/1001_x/1001_1.png");
        QVERIFY(PatientsTestKit::insertRecord(anne, QDateTime::currentDateTime().toString(
                                                        Record::timeFormat()),
                                              anneFile));
        // 0 means the simulated camera was opened. The live view and the snapshot below need it.
        QCOMPARE(UtilHelper::instance()->openCamera(
                     QLatin1String(SimulatedDevices::cameraAltName)),
                 0);
        form->activateCamera();

        QSignalSpy opened(form.get(), &DiagnosticForm::patientOpened);
        // Queued before Anne is opened but run after, when QTRY_COMPARE first processes events.
        // Dora's request therefore arrives while Anne's may still be unanswered.
        QTimer::singleShot(0, form.get(), [this, dora] { form->openPatient(dora); });
        form->openPatient(anne);
        QTRY_COMPARE(opened.count(), 1);
        // The patient and the tiles are read separately. Without this wait the check of the photo
        // grid could run before anything was loaded.
        QTRY_VERIFY(!form->cameraPage()->isLoading());
        QCOMPARE(opened.first().first().toString(), QStringLiteral("4004  --  Dora Dahl"));
        QCOMPARE(shownHeader(), QStringLiteral("4004  --  Dora Dahl"));
        // From here each place that keeps the patient is checked on its own, since each could have
        // taken Anne's late answer by itself.
        QCOMPARE(form->patient(), dora);
        QCOMPARE(form->cameraPage()->patient(), dora);
        QCOMPARE(form->recordPage()->examination().uuid(), dora);
        QCOMPARE(form->patientInfo()->storedPatient().uuid, dora);
        QCOMPARE(UtilHelper::instance()->patientId(), QStringLiteral("4004"));
        QVERIFY(!form->cameraPage()->photoGrid()->files().contains(anneFile));

        // A snapshot now is Dora's: her folder, her row.
        QTRY_VERIFY(form->cameraPage()->cameraViewer()->viewer()->isVisible());
        // Goes through the hub's signal and not through a button. Whoever handles it must already
        // be using Dora's ID and name.
        emit UtilHelper::instance()->operateCamera(CAM_SNAPSHOT);
        QList<QList<QVariant>> rows;
        // The snapshot is written some time after the signal, so the table is asked again and
        // again until her row is there.
        QTRY_VERIFY_WITH_TIMEOUT(
            PatientsTestKit::sql("SELECT file FROM recd WHERE uuid=?", {dora}, &rows) &&
                rows.size() == 1,
            10000);
        // The folder is made of the ID and the hub's name, here "4004_Dora-Dahl", and the folder
        // or file below it starts with the ID again. Anne's data would give "1001_Anne-Smith".
        QVERIFY2(rows.first().first().toString().contains("/4004_Dora-Dahl/4004_"),
                 qPrintable(rows.first().first().toString()));
        // Exactly one tile, the new snapshot, so none of Anne's was mixed in.
        QTRY_COMPARE(form->cameraPage()->photoGrid()->files().size(), 1);
        form->deactivateCamera();
        UtilHelper::instance()->closeCamera();
    }

    // The record browser of the patient before is gone once another is
    // opened: no tile, no selection, nothing to delete or send of his.
    void anotherPatientEmptiesTheRecordBrowser()
    {
        const QString emil =
            PatientsTestKit::insertUser(newUuid(), "5005", "Emil", "Eck", 0, "1955-01-01");
        QVERIFY(!emil.isEmpty());
        // This time the file really exists, because the last check of the test is that it survived
        // the change of patient.
        const QString file = root->filePath("1001_Anne-Smith/1001_y/1001_2.png");
        QVERIFY(QDir().mkpath(QFileInfo(file).absolutePath()));
        QImage(64, 36, QImage::Format_RGB32).save(file);
        QVERIFY(PatientsTestKit::insertRecord(
            anne, QDateTime::currentDateTime().toString(Record::timeFormat()), file));
        QCOMPARE(open(anne), QStringLiteral("1001  --  Anne Smith"));
        child<QPushButton>("pushButtonDiagnosticRecord")->click();
        QTRY_VERIFY(!form->recordPage()->isLoading());
        form->recordPage()->findChild<QToolButton *>("toolButtonPhoto")->click();
        // The pointer is kept across the change of patient. The grid stays the same object and
        // only its content is replaced.
        auto *grid = form->recordPage()->findChild<ScrollAreaThumbnail *>("widgetThumbnailPhoto");
        QTRY_VERIFY(grid->files().contains(file));
        selectTile(grid, file);
        QCOMPARE(grid->selectedFiles(), QStringList{file});
        // The button has to be enabled first, or its being disabled after the change would prove
        // nothing.
        QVERIFY(form->recordPage()->findChild<QPushButton *>("pushButtonImageDel")->isEnabled());

        QCOMPARE(open(emil), QStringLiteral("5005  --  Emil Eck"));
        child<QPushButton>("pushButtonDiagnosticRecord")->click();
        QTRY_VERIFY(!form->recordPage()->isLoading());
        // The page must have left Anne's photo folder for its start page, not merely emptied the
        // grid.
        QCOMPARE(form->recordPage()->currentWidget()->objectName(),
                 QStringLiteral("RecordTypePage"));
        QCOMPARE(grid->files(), QStringList());
        QCOMPARE(grid->selectedFiles(), QStringList());
        // The grid knows whose tiles it shows. A stale owner could tie later actions to Anne
        // although the grid looks empty.
        QCOMPARE(grid->owner(), emil);
        QVERIFY(!form->recordPage()->findChild<QPushButton *>("pushButtonImageDel")->isEnabled());
        QCOMPARE(form->recordPage()->findChild<QLabel *>("labelPhotoCount")->text(),
                 QStringLiteral("0 Sheets"));
        // Opening the folder again makes the page read the records anew, so Anne's tiles cannot
        // come back by that way either.
        form->recordPage()->findChild<QToolButton *>("toolButtonPhoto")->click();
        QTRY_VERIFY(!form->recordPage()->isLoading());
        QCOMPARE(grid->files(), QStringList());
        QVERIFY(QFileInfo::exists(file));
    }

    // An edit typed into the editor and not stored (Modify, type, leave the
    // tab) is not what the PACS gets: the stored patient is sent.
    void unstoredEditIsNotSent()
    {
        const QString fritz =
            PatientsTestKit::insertUser(newUuid(), "6006", "Fritz", "Fink", 0, "1966-06-06");
        QVERIFY(!fritz.isEmpty());
        const QString file = root->filePath("6006_Fritz-Fink/6006_z/6006_1.png");
        QVERIFY(QDir().mkpath(QFileInfo(file).absolutePath()));
        QVERIFY(QImage(64, 36, QImage::Format_RGB32).save(file));
        QVERIFY(PatientsTestKit::insertRecord(
            fritz, QDateTime::currentDateTime().toString(Record::timeFormat()), file));
        QTemporaryDir received;
        DicomTest::Peer storescp;
        // The port is picked once and used three times: as storescp's argument, for start(), and
        // in the settings that the form reads when sending.
        const quint16 port = DicomTest::freePort();
        // "-od" makes the peer write what it receives into the temporary folder, where the test
        // reads it afterwards.
        QVERIFY(storescp.start("storescp", {"+xa", "-aet", "PACS", "-od", received.path(),
                                            QString::number(port)},
                               port));
        Settings::write(QStringLiteral("pacs.host"), QStringLiteral("127.0.0.1"));
        Settings::write(QStringLiteral("pacs.port"), QString::number(port));
        Settings::write(QStringLiteral("pacs.aet"), QStringLiteral("PACS"));
        Settings::write(QStringLiteral("pacs.ourae"), QStringLiteral("ORVEX"));

        QCOMPARE(open(fritz), QStringLiteral("6006  --  Fritz Fink"));
        child<QPushButton>("pushButtonPatientInfo")->click();
        form->patientInfo()->findChild<QPushButton *>("pushButtonModify")->click();
        auto *id = form->patientInfo()->findChild<QLineEdit *>("lineEditIDNumber");
        // "Modify" is clicked only once, so the edit is open and the typed ID exists nowhere but
        // in the field.
        QVERIFY(id->isEnabled());
        id->setText(QStringLiteral("TYPED-1"));
        child<QPushButton>("pushButtonDiagnosticRecord")->click();
        QTRY_VERIFY(!form->recordPage()->isLoading());
        form->recordPage()->findChild<QToolButton *>("toolButtonPhoto")->click();
        auto *grid = form->recordPage()->findChild<ScrollAreaThumbnail *>("widgetThumbnailPhoto");
        QTRY_VERIFY(grid->files().contains(file));
        {
            // Made before the send, because its boxes come up during the call. The first answer is
            // for the question, the second for the box with the result.
            PatientsTestKit::BoxAnswerer answers({true, true});
            // Calls the grid's "store" by name with the file, as its context menu would, so no
            // tile has to be selected. The comparison below expects both boxes to have been
            // answered when the call returns.
            QVERIFY(QMetaObject::invokeMethod(grid, "store", Q_ARG(QString, file)));
            QCOMPARE(answers.texts,
                     (QStringList{"Store this record to PACS?", "Success to operate C-Store"}));
        }
        const QStringList objects = QDir(received.path()).entryList(QDir::Files);
        QCOMPARE(objects.size(), 1);
        const QString object = QDir(received.path()).filePath(objects.first());
        // Patient ID. "TYPED-1" here would mean that the object was filled from the editor's
        // field.
        QCOMPARE(DicomTest::dumpValue(object, "0010,0020"), QStringLiteral("6006"));
        // Patient's Name, which DICOM writes with the family name first and "^" between the parts.
        QCOMPARE(DicomTest::dumpValue(object, "0010,0010"), QStringLiteral("Fink^Fritz"));
        // The settings outlast the test while the peer ends with it, so later tests must not find
        // its address.
        Settings::write(QStringLiteral("pacs.host"), QString());
    }

    void homeButtonAsksForTheHomeForm()
    {
        // The form only asks by signal and opens nothing itself, so the spy is all this test
        // needs.
        QSignalSpy spy(form.get(), &DiagnosticForm::sig_showMainForm);
        child<QToolButton>("toolButtonHome")->click();
        QCOMPARE(spy.count(), 1);
    }
};

ORVEX_TEST_MAIN(TestDiagnosticForm)
#include "tst_diagnosticform.moc"
