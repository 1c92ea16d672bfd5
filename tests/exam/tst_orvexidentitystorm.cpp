// The real program under an "identity storm": three patients with 2,000
// photos each, opened one after another from the patient list and from the
// worklist, while, at random moments within a fraction of a second after
// each open, the user goes home, changes tabs, opens yet another patient,
// takes snapshots, starts and stops recordings (keys and the camera head's
// buttons), and in the record browser selects, deletes and sends photos to
// a storescp. Whatever the order, everything must stay with the patient of
// the open examination; this is checked from outside only, at the end:
// the files under the record root and their folders, the register's rows,
// the objects the PACS received, and what the program's log says it
// deleted, against the header the program showed when the user said Yes.
//
// The register is held busy by another connection for a random fraction of
// a second around most opens (as a shared register under load would be), so
// opening really waits for the database and the storm lands inside it.
//
// ORVEX_STORM_SEED (default 29) fixes the random order; ORVEX_STORM_ROUNDS
// (default 25) sets how many patients are opened. Long runs set it high,
// e.g. ORVEX_STORM_ROUNDS=300 (then run the program directly, or give
// ctest a longer --timeout).

#include "dicom/dicomstudy.h"
#include "core/recordpath.h"
#include "patients/schema.h"
#include "tests/dicom/dicomtestsupport.h"
#include "tests/exam/orvexdriver.h"
#include "tests/support/orvexprocess.h"
#include "tests/support/testhome.h"
#include "tests/support/x11windows.h"

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QSettings>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTimer>

#include <X11/keysym.h>

#include <algorithm>
#include <memory>
#include <random>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace OrvexDriver;

namespace {

// One of the three patients of the register.
struct StormPatient
{
    QString uuid;
    QString id;
    QString first;
    QString last;
    QString scheduled; // worklist time, HHMMSS

    // The name as the header shows it (first name first).
    QString name() const { return first + QLatin1Char(' ') + last; }
    // The examination form's header while he is open.
    QString header() const { return id + QStringLiteral("  --  ") + name(); }
    // His folder below the record root, as the program names it.
    QString folder() const
    {
        return RecordPath::safeName(id) + QLatin1Char('_') +
               RecordPath::safeName(QString(name()).replace(QLatin1Char(' '), QLatin1Char('-')));
    }
    QString dicomName() const { return DicomStudy::personName(last, first); }
};

// Listed by uuid, so in this order in the patient list.
const StormPatient patients[] = {
    {"1a1a1a1a-0000-4000-8000-00000000000a", "P-A", "Alpha", "Able", "090000"},
    {"2b2b2b2b-0000-4000-8000-00000000000b", "P-B", "Bravo", "Baker", "100000"},
    {"3c3c3c3c-0000-4000-8000-00000000000c", "P-C", "Charlie", "Cole", "110000"},
};
constexpr int patientCount = 3;
constexpr int photosPerPatient = 2000;
// A few minutes on a busy two-core machine.
constexpr int defaultRounds = 25;
constexpr int defaultSeed = 29;

// The patient with that header; -1 for none (nobody open, or a header that
// mixes two patients).
int patientOfHeader(const QString &header)
{
    for (int i = 0; i < patientCount; ++i) {
        if (patients[i].header() == header)
            return i;
    }
    return -1;
}

int patientOfUuid(const QString &uuid)
{
    for (int i = 0; i < patientCount; ++i) {
        if (patients[i].uuid == uuid)
            return i;
    }
    return -1;
}

int patientOfId(const QString &id)
{
    for (int i = 0; i < patientCount; ++i) {
        if (patients[i].id == id)
            return i;
    }
    return -1;
}

QString describe(int patient)
{
    return patient < 0 ? QStringLiteral("nobody") : patients[patient].id;
}

int environmentNumber(const char *name, int fallback)
{
    bool ok = false;
    const int value = qEnvironmentVariableIntValue(name, &ok);
    return ok && value > 0 ? value : fallback;
}

// The texts of the program's boxes that matter here.
const QString deleteQuestion = QStringLiteral("Delete records?");
const QString storeQuestion = QStringLiteral("Store this record to PACS?");
const QString storeQuestionMany = QStringLiteral("Store these records to PACS?");
const QString stopQuestion = QStringLiteral("Stop recording?");
const QString storeDone = QStringLiteral("Success to operate C-Store");
// The first line of a failure's text; the reason follows.
const QString storeFailed = QStringLiteral("Failed to operate C-Store");
const char *const boxTitles[] = {"Confirm", "Remind", "Warning"};

// "Delete" answered with Yes: the header shown with the question, and where
// the log stood, so the deletions that follow are its own.
struct DeletePress
{
    int round = 0;
    QString header;
    qint64 logOffset = 0;
};

// "Send" answered with Yes: the header shown with the question, and the
// objects the PACS received until the program told the outcome.
struct SendPress
{
    int round = 0;
    QString header;
    QSet<QString> objects;
    QString outcome;
};

} // namespace

class TestOrvexIdentityStorm : public QObject
{
    Q_OBJECT
public:
    TestOrvexIdentityStorm()
    {
        // The storm is one test function; Qt Test ends a function after five
        // minutes unless told otherwise, which a long run needs (a minute a
        // round is far more than a round takes; CTest's timeout guards the
        // default run).
        if (qEnvironmentVariableIsEmpty("QTEST_FUNCTION_TIMEOUT"))
            qputenv("QTEST_FUNCTION_TIMEOUT",
                    QByteArray::number(
                        qMax(15, environmentNumber("ORVEX_STORM_ROUNDS", defaultRounds)) * 60000));
    }

private:
    // ------------------------------------------------------------ set-up

    // The register with the three patients and their photo rows, and the
    // photo files where the program would have put them.
    bool makeRegister(QString *why)
    {
        const QString picture = home_.filePath("picture.png");
        if (!DicomTest::makeImage(picture)) {
            *why = "cannot make the picture";
            return false;
        }
        // The photos' times are today, away from now, so no capture of this
        // run can take the name of one of them.
        const QDate today = QDate::currentDate();
        const QDateTime base(today, QTime::currentTime().hour() < 12 ? QTime(13, 0) : QTime(1, 0));
        const QString connection = QStringLiteral("storm-setup");
        bool ok = true;
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
            db.setDatabaseName(home_.filePath("Orvex.db"));
            ok = db.open();
            QSqlQuery query(db);
            for (const QString &statement : Schema::statements(false))
                ok = ok && query.exec(statement);
            ok = ok && db.transaction();
            for (const StormPatient &patient : patients) {
                ok = ok && query.prepare("INSERT INTO user (uuid,idno,fnam,lnam,gend,bday) "
                                         "VALUES (?,?,?,?,0,'1971-02-03')");
                query.addBindValue(patient.uuid);
                query.addBindValue(patient.id);
                query.addBindValue(patient.first);
                query.addBindValue(patient.last);
                ok = ok && query.exec();
                QVariantList uuids, times, files;
                for (int i = 0; i < photosPerPatient; ++i) {
                    const QDateTime time = base.addSecs(i);
                    const RecordPath path(root_, patient.id,
                                          QString(patient.name()).replace(' ', '-'), time);
                    const QString file = path.snapshotPath("png");
                    ok = ok && path.makeFolder() && QFile::copy(picture, file);
                    initialFiles_.insert(file, &patient - patients);
                    uuids << patient.uuid;
                    times << time.toString("yyyy-MM-dd hh:mm:ss.zzz");
                    files << file;
                }
                ok = ok && query.prepare("INSERT INTO recd (uuid,dttm,file) VALUES (?,?,?)");
                query.addBindValue(uuids);
                query.addBindValue(times);
                query.addBindValue(files);
                ok = ok && query.execBatch();
            }
            ok = ok && db.commit();
            if (!ok)
                *why =
                    "cannot make the register: " + query.lastError().text() + db.lastError().text();
            db.close();
        }
        QSqlDatabase::removeDatabase(connection);
        return ok;
    }

    // ------------------------------------------------------------ the register held busy

    // Takes the register's exclusive lock for ms milliseconds, as another
    // program writing to it would; the program's statements wait meanwhile.
    void holdRegister(int ms)
    {
        QSqlDatabase db = QSqlDatabase::database(QStringLiteral("storm-lock"));
        if (registerHeld_ || !db.isOpen())
            return;
        QSqlQuery query(db);
        if (!query.exec(QStringLiteral("BEGIN EXCLUSIVE")))
            return;
        registerHeld_ = true;
        QTimer::singleShot(ms, this, [this] {
            QSqlQuery commit(QSqlDatabase::database(QStringLiteral("storm-lock")));
            commit.exec(QStringLiteral("COMMIT"));
            registerHeld_ = false;
        });
    }

    // ------------------------------------------------------------ looking

    bool running() const { return orvex_ && orvex_->process().state() == QProcess::Running; }

    // A click at a point of the screen; what the map shows is trusted again
    // once it was written after the click (or the click changed nothing).
    bool press(const QPoint &point)
    {
        lastClick_ = QDateTime::currentMSecsSinceEpoch();
        return clickAt(point);
    }

    // The shown widgets, from a map written after the last click, or once
    // the click has had the time to change what is shown.
    QList<ShownWidget> shownWidgets()
    {
        (void)QTest::qWaitFor(
            [&] {
                const qint64 now = QDateTime::currentMSecsSinceEpoch();
                return QFileInfo(mapFile_).lastModified().toMSecsSinceEpoch() > lastClick_ ||
                       now - lastClick_ > 300 || !running();
            },
            1000);
        return map_->widgets();
    }

    ShownWidget shownWidget(const QString &name, const QString &ancestor = QString())
    {
        return WidgetMap::find(shownWidgets(), name, ancestor);
    }

    // The photo tiles in the visible area of the record browser's grid.
    static QList<ShownWidget> visibleTiles(const QList<ShownWidget> &widgets)
    {
        const ShownWidget grid = WidgetMap::find(widgets, "widgetThumbnailPhoto");
        QList<ShownWidget> tiles;
        if (!grid.isValid())
            return tiles;
        for (const ShownWidget &tile : WidgetMap::tiles(widgets, "widgetThumbnailPhoto")) {
            if (grid.rect.contains(tile.rect.center()))
                tiles << tile;
        }
        return tiles;
    }

    static QString headerOf(const QList<ShownWidget> &widgets)
    {
        const ShownWidget label = WidgetMap::find(widgets, "labelPatient");
        return label.isValid() ? label.text : QString();
    }

    // Waits until the shown widget of that name (inside ancestor) is shown
    // and enabled; invalid when it did not come in time.
    ShownWidget waitForWidget(const QString &name, const QString &ancestor, int timeout)
    {
        ShownWidget widget;
        // The outcome is the widget, or an invalid one.
        (void)QTest::qWaitFor(
            [&] {
                widget = shownWidget(name, ancestor);
                return (widget.isValid() && widget.enabled) || !running();
            },
            timeout);
        return widget.isValid() && widget.enabled ? widget : ShownWidget();
    }

    bool clickWidget(const QString &name, const QString &ancestor = QString(), int timeout = 3000)
    {
        const ShownWidget widget = waitForWidget(name, ancestor, timeout);
        return widget.isValid() && press(widget.rect.center());
    }

    void trace(const QString &line)
    {
        trace_ << QStringLiteral("%1 s  round %2: %3")
                      .arg(clock_.elapsed() / 1000.0, 0, 'f', 1)
                      .arg(round_)
                      .arg(line);
        if (!qEnvironmentVariableIsEmpty("ORVEX_STORM_VERBOSE"))
            qInfo().noquote() << trace_.last();
    }

    QSet<QString> receivedObjects() const
    {
        const QStringList files = TestHome::filesBelow(received_.path(), "");
        return QSet<QString>(files.begin(), files.end());
    }

    qint64 logSize() const { return QFileInfo(orvex_->logPath()).size(); }

    // ------------------------------------------------------------ the program's boxes

    static bool boxShown()
    {
        for (const char *title : boxTitles) {
            if (!X11Windows::find(title).isEmpty())
                return true;
        }
        return false;
    }

    // Answers every box the program shows ("Confirm", "Remind", "Warning")
    // until none is left: the storm's own questions (Delete, Send, "Stop
    // recording?") and notices with their default button, Yes or OK, other
    // questions with No. A Delete or Send question is noted with the header
    // shown with it; a send is followed until the program tells its outcome.
    void answerBoxes()
    {
        QElapsedTimer spent;
        spent.start();
        while (running() && spent.elapsed() < 300000) {
            unsigned long box = 0;
            QString title;
            for (const char *candidate : boxTitles) {
                const QList<unsigned long> found = X11Windows::find(candidate);
                if (!found.isEmpty()) {
                    box = found.first();
                    title = candidate;
                    break;
                }
            }
            if (!box) {
                if (!sendPending_)
                    return;
                // A send runs behind its progress box: its outcome comes in
                // a "Remind" box.
                if (!QTest::qWaitFor(
                        [&] { return !X11Windows::find("Remind").isEmpty() || !running(); },
                        180000)) {
                    trace("no outcome of the send");
                    sendPending_ = false;
                    sends_.last().objects = receivedObjects() - receivedBefore_;
                }
                continue;
            }

            // The box's text, and the header shown with it, from one look.
            QList<ShownWidget> widgets;
            ShownWidget text;
            // The box may be shown before the map has it; without its text
            // it is answered all the same.
            (void)QTest::qWaitFor(
                [&] {
                    widgets = shownWidgets();
                    text = WidgetMap::find(widgets, "MessageBoxTextLabel");
                    return text.isValid() || !running();
                },
                5000);
            const QString header = headerOf(widgets);
            headersSeen_.insert(header);
            bool no = false;
            if (text.text == deleteQuestion) {
                DeletePress press;
                press.round = round_;
                press.header = header;
                press.logOffset = logSize();
                deletes_ << press;
                trace("Delete answered Yes, header \"" + header + "\"");
            } else if (text.text == storeQuestion || text.text == storeQuestionMany) {
                SendPress press;
                press.round = round_;
                press.header = header;
                sends_ << press;
                receivedBefore_ = receivedObjects();
                sendPending_ = true;
                trace("Send answered Yes, header \"" + header + "\"");
            } else if (sendPending_ &&
                       (text.text == storeDone || text.text.startsWith(storeFailed))) {
                sendPending_ = false;
                sends_.last().objects = receivedObjects() - receivedBefore_;
                sends_.last().outcome = text.text;
                trace(text.text +
                      QStringLiteral(", %1 object(s)").arg(sends_.last().objects.size()));
            } else if (WidgetMap::find(widgets, "msgButtonYes").isValid() &&
                       text.text != stopQuestion) {
                // A question the storm did not mean to ask (a click that
                // hit another form, for example the patient list's
                // "Delete"): No.
                no = true;
                trace(title + " box answered No: " + text.text);
            } else {
                trace(title + " box answered: " + text.text);
                if (title == "Warning")
                    ++warnings_;
            }
            X11Windows::pressKey(box, no ? XK_Escape : XK_Return);
            if (!QTest::qWaitFor(
                    [&] { return !X11Windows::find(title).contains(box) || !running(); }, 10000))
                trace(title + " box did not close on Return");
            // The next box is read from a map that no longer shows this one.
            (void)QTest::qWaitFor(
                [&] {
                    const ShownWidget shown = shownWidget("MessageBoxTextLabel");
                    return !shown.isValid() || shown.text != text.text || !running();
                },
                2000);
            // A deletion ends with its tile gone and nothing selected; the
            // next action waits for it, so its log lines follow its press.
            if (text.text == deleteQuestion)
                (void)QTest::qWaitFor(
                    [&] {
                        const ShownWidget del = shownWidget("pushButtonImageDel");
                        return !del.isValid() || !del.enabled || !running() ||
                               !X11Windows::find("Confirm").isEmpty() ||
                               !X11Windows::find("Warning").isEmpty();
                    },
                    30000);
        }
    }

    // A window that a click of the storm opened by chance where it hit
    // another form than the one it aimed at (the worklist, the new-patient
    // dialog, ...) is closed as its window manager would close it; boxes
    // are answered, and a send's progress box is left to end by itself.
    void closeStrayWindows()
    {
        answerBoxes();
        QStringList kept{"C-Store"};
        for (const char *title : boxTitles)
            kept << title;
        for (unsigned long window : X11Windows::topLevelWindows()) {
            if (window == window_)
                continue;
            bool known = false;
            for (const QString &title : qAsConst(kept))
                known = known || X11Windows::find(title).contains(window);
            if (known)
                continue;
            X11Windows::requestClose(window);
            trace("closed a stray window");
            (void)QTest::qWaitFor(
                [&] { return !X11Windows::topLevelWindows().contains(window) || !running(); },
                5000);
        }
    }

    // ------------------------------------------------------------ opening a patient

    enum class Route
    {
        List,             // the patient list's row and "Open"
        WorklistFromList, // the patient list's "Worklist" button
        WorklistFromNew,  // the new-patient page's "Worklist" button
    };

    // Two clicks of the storm on the live view in quick succession make the
    // window full screen, without the title bar and the examination form's
    // buttons; Escape leaves it, as a user would.
    void leaveFullScreen()
    {
        if (!running() || shownWidget("frameTitleBar").isValid())
            return;
        X11Windows::pressKey(window_, XK_Escape);
        trace("Escape from full screen");
        (void)QTest::qWaitFor(
            [&] { return shownWidget("frameTitleBar").isValid() || boxShown() || !running(); },
            5000);
    }

    // Back on the home form, from wherever the program is.
    bool goHome()
    {
        closeStrayWindows();
        for (int attempt = 0; attempt < 3 && running(); ++attempt) {
            leaveFullScreen();
            if (shownWidget("pushButtonRecord").isValid())
                return true;
            if (clickWidget("toolButtonHome"))
                trace("Home");
            // A recording asks first whether to stop it.
            (void)QTest::qWaitFor(
                [&] {
                    return shownWidget("pushButtonRecord").isValid() || boxShown() || !running();
                },
                5000);
            answerBoxes();
            if (QTest::qWaitFor([&] { return shownWidget("pushButtonRecord").isValid(); }, 5000))
                return true;
        }
        return shownWidget("pushButtonRecord").isValid();
    }

    // Shows the home form's page of that button.
    bool homePage(const QString &button)
    {
        ShownWidget page = waitForWidget(button, QString(), 3000);
        if (!page.isValid())
            return false;
        if (!page.checked)
            press(page.rect.center());
        return QTest::qWaitFor(
            [&] {
                const ShownWidget now = shownWidget(button);
                return (now.isValid() && now.checked) || !running();
            },
            5000);
    }

    // Selects the row of a table (the patient list or the worklist): a
    // click in its first row, then Down to the row.
    bool selectRow(const QString &table, const QString &within, unsigned long window, int row)
    {
        // The table's rows lie in the lowest of its scroll-area viewports
        // (its header is one too).
        ShownWidget viewport;
        (void)QTest::qWaitFor(
            [&] {
                for (const ShownWidget &candidate :
                     WidgetMap::findAll(shownWidgets(), "qt_scrollarea_viewport", table)) {
                    if (!viewport.isValid() || candidate.rect.top() > viewport.rect.top())
                        viewport = candidate;
                }
                return viewport.isValid() || !running();
            },
            5000);
        if (!viewport.isValid())
            return false;
        for (int attempt = 0; attempt < 4 && running(); ++attempt) {
            press(viewport.rect.topLeft() + QPoint(40, 8));
            if (waitForWidget("pushButtonOpen", within, 2000).isValid())
                break;
        }
        if (!waitForWidget("pushButtonOpen", within, 100).isValid())
            return false;
        for (int i = 0; i < row; ++i)
            sendKey(window, XK_Down);
        return true;
    }

    // Opens a patient the way route goes; true when the last click (the
    // one that opens him) was made.
    // With holdMs, the register is held busy from just before that click.
    bool openPatient(Route route, int row, int holdMs = 0)
    {
        const char *routeName[] = {"list", "worklist in the list", "worklist on the new page"};
        QString failed;
        if (!goHome()) {
            failed = "the home form did not come";
        } else if (route == Route::List) {
            if (!homePage("pushButtonRecord"))
                failed = "the patient list did not come";
            else if (!selectRow("tableWidgetPatientInfo", "PatientListForm", window_, row))
                failed = "no row could be selected";
            else if (holdMs > 0)
                holdRegister(holdMs);
            if (failed.isEmpty() && !clickWidget("pushButtonOpen", "PatientListForm", 1000))
                failed = "\"Open\" was not enabled";
        } else {
            const bool fromList = route == Route::WorklistFromList;
            unsigned long dialog = 0;
            if (!homePage(fromList ? "pushButtonRecord" : "pushButtonNewPatient"))
                failed = "the home page did not come";
            else if (!clickWidget(fromList ? "pushButtonWorklistList" : "pushButtonWorklist"))
                failed = "no \"Worklist\" button";
            else if (!(dialog = waitForTitle("Worklist", 10000)))
                failed = "the worklist did not open";
            else if (!QTest::qWaitFor(
                         [&] {
                             return shownWidget("labelStatus", "WorklistDialog")
                                        .text.startsWith("Scheduled examinations") ||
                                    !running();
                         },
                         windowTimeout))
                failed = "the worklist listed nothing: " +
                         shownWidget("labelStatus", "WorklistDialog").text;
            else if (!selectRow("tableWidgetItems", "WorklistDialog", dialog, row))
                failed = "no item could be selected";
            else if (holdMs > 0)
                holdRegister(holdMs);
            if (failed.isEmpty() && !clickWidget("pushButtonOpen", "WorklistDialog", 1000))
                failed = "\"Open\" was not enabled";
            if (!failed.isEmpty() && dialog) {
                clickWidget("pushButtonClose", "WorklistDialog", 1000);
                (void)QTest::qWaitFor([&] { return X11Windows::find("Worklist").isEmpty(); }, 5000);
            }
        }
        trace(QStringLiteral("open row %1 from the %2%3")
                  .arg(row)
                  .arg(routeName[int(route)])
                  .arg(failed.isEmpty() ? QString() : ": not opened, " + failed));
        if (failed.isEmpty())
            ++opens_;
        return failed.isEmpty();
    }

    Route randomRoute()
    {
        // The patient list most often; the worklist's two buttons too.
        const int choice = int(random_() % 6);
        return choice < 4    ? Route::List
               : choice == 4 ? Route::WorklistFromList
                             : Route::WorklistFromNew;
    }

    // ------------------------------------------------------------ the storm

    enum class Action
    {
        Home,
        CameraTab,
        InfoTab,
        RecordTab,
        OpenAnother,
        Snapshot,
        Record,
        HeadSnapshot,
        HeadRecord,
        PhotoFolder,
        PhotoBack,
        Tile,
        Delete,
        Send,
    };

    void pressHead(char key)
    {
        if (buttons_ >= 0 && ::write(buttons_, &key, 1) != 1)
            trace("the camera-head FIFO takes no more presses");
        ++headPresses_;
    }

    // One action of those the program offers now, chosen at random.
    void stormAction()
    {
        answerBoxes();
        if (!running())
            return;
        const QList<ShownWidget> widgets = shownWidgets();
        headersSeen_.insert(headerOf(widgets));
        auto shown = [&widgets](const char *name) {
            const ShownWidget widget = WidgetMap::find(widgets, name);
            return widget.isValid() && widget.enabled;
        };
        const QList<ShownWidget> tiles = visibleTiles(widgets);
        // The record browser's steps weigh most, so selections, deletions
        // and sends happen in most rounds.
        QList<std::pair<Action, int>> offered{
            {Action::OpenAnother, 2}, {Action::Snapshot, 3}, {Action::Record, 1}};
        if (buttons_ >= 0)
            offered << std::make_pair(Action::HeadSnapshot, 2)
                    << std::make_pair(Action::HeadRecord, 1);
        if (shown("toolButtonHome"))
            offered << std::make_pair(Action::Home, 1);
        if (shown("pushButtonCamera"))
            offered << std::make_pair(Action::CameraTab, 1);
        if (shown("pushButtonPatientInfo"))
            offered << std::make_pair(Action::InfoTab, 2);
        if (shown("pushButtonDiagnosticRecord"))
            offered << std::make_pair(Action::RecordTab, 5);
        if (shown("toolButtonPhoto"))
            offered << std::make_pair(Action::PhotoFolder, 8);
        if (shown("toolButtonPBack"))
            offered << std::make_pair(Action::PhotoBack, 1);
        if (!tiles.isEmpty())
            offered << std::make_pair(Action::Tile, 8);
        if (shown("pushButtonImageDel"))
            offered << std::make_pair(Action::Delete, 6);
        if (shown("pushButtonIDICOMSend"))
            offered << std::make_pair(Action::Send, 6);
        int total = 0;
        for (const auto &entry : offered)
            total += entry.second;
        int pick = int(random_() % unsigned(total));
        Action action = offered.first().first;
        for (const auto &entry : offered) {
            if (pick < entry.second) {
                action = entry.first;
                break;
            }
            pick -= entry.second;
        }

        auto clickShown = [&](const char *name, const char *what) {
            const ShownWidget widget = WidgetMap::find(widgets, name);
            press(widget.rect.center());
            trace(what);
        };
        switch (action) {
        case Action::Home:
            clickShown("toolButtonHome", "Home");
            break;
        case Action::CameraTab:
            clickShown("pushButtonCamera", "Camera tab");
            break;
        case Action::InfoTab:
            clickShown("pushButtonPatientInfo", "Patient Info tab");
            break;
        case Action::RecordTab:
            clickShown("pushButtonDiagnosticRecord", "record tab");
            break;
        case Action::OpenAnother:
            openPatient(randomRoute(), int(random_() % patientCount));
            break;
        case Action::Snapshot:
            X11Windows::pressKey(window_, XK_F10);
            ++keyCaptures_;
            trace("F10");
            break;
        case Action::Record:
            X11Windows::pressKey(window_, XK_F11);
            ++keyCaptures_;
            trace("F11");
            break;
        case Action::HeadSnapshot:
            pressHead('S');
            trace("camera head: snapshot button");
            break;
        case Action::HeadRecord:
            pressHead('V');
            trace("camera head: record button");
            break;
        case Action::PhotoFolder:
            clickShown("toolButtonPhoto", "photo folder");
            break;
        case Action::PhotoBack:
            clickShown("toolButtonPBack", "back from the photos");
            break;
        case Action::Tile: {
            const ShownWidget &tile = tiles.at(int(random_() % unsigned(tiles.size())));
            press(tile.rect.center());
            trace("tile " + tile.name());
            break;
        }
        case Action::Delete:
            clickShown("pushButtonImageDel", "Delete");
            break;
        case Action::Send:
            clickShown("pushButtonIDICOMSend", "Send");
            break;
        }
    }

    // In the examination form's record browser: the photos, one or two
    // tiles selected, then "Send" or "Delete".
    void browseAndAct()
    {
        answerBoxes();
        if (!clickWidget("pushButtonDiagnosticRecord", QString(), 500))
            return;
        trace("record tab");
        QList<ShownWidget> tiles;
        const auto waitForTiles = [&](int timeout) {
            (void)QTest::qWaitFor(
                [&] {
                    tiles = visibleTiles(shownWidgets());
                    return !tiles.isEmpty() || !running();
                },
                timeout);
        };
        // The photos as the browser shows them.
        if (!shownWidget("widgetThumbnailPhoto").isValid()) {
            if (!clickWidget("toolButtonPhoto", QString(), 3000))
                return;
            trace("photo folder");
        }
        waitForTiles(3000);
        if (tiles.isEmpty()) {
            // An empty page (filled while nobody was open, for example) is
            // left and opened again.
            if (!clickWidget("toolButtonPBack", QString(), 1000) ||
                !clickWidget("toolButtonPhoto", QString(), 3000))
                return;
            trace("photo folder again");
            waitForTiles(15000);
        }
        if (tiles.isEmpty())
            return;
        const int count = 1 + int(random_() % 2);
        for (int i = 0; i < count; ++i) {
            const ShownWidget &tile = tiles.at(int(random_() % unsigned(tiles.size())));
            press(tile.rect.center());
            trace("tile " + tile.name());
        }
        const bool send = random_() % 2 == 0;
        if (clickWidget(send ? "pushButtonIDICOMSend" : "pushButtonImageDel", QString(), 2000))
            trace(send ? "Send" : "Delete");
        (void)QTest::qWaitFor([&] { return boxShown() || !running(); }, 2000);
        answerBoxes();
    }

    // Lets what the storm started come to an end: no box left, the register
    // free, and the examination form (when shown) showing its patient.
    void settle()
    {
        closeStrayWindows();
        leaveFullScreen();
        answerBoxes();
        (void)QTest::qWaitFor([&] { return !registerHeld_; }, 10000);
        (void)QTest::qWaitFor(
            [&] {
                const QList<ShownWidget> widgets = shownWidgets();
                return !running() || !WidgetMap::find(widgets, "labelPatient").isValid() ||
                       !headerOf(widgets).isEmpty();
            },
            10000);
        answerBoxes();
    }

    // A recording still running is stopped, so the program can be closed.
    void stopRecording()
    {
        for (int attempt = 0; attempt < 5 && running(); ++attempt) {
            const QString log = orvex_->log();
            if (log.count("begin recording:") <= log.count("finish recording"))
                return;
            X11Windows::pressKey(window_, XK_F11);
            trace("F11 to stop the recording");
            (void)QTest::qWaitFor(
                [&] {
                    const QString now = orvex_->log();
                    return now.count("begin recording:") <= now.count("finish recording");
                },
                10000);
            answerBoxes();
        }
    }

    // ------------------------------------------------------------ what is on the disk

    // The patient whose folder holds file (below the record root); -1 for
    // none of the three.
    int patientOfFile(const QString &file) const
    {
        const QString relative = QDir(root_).relativeFilePath(file);
        const QString folder = relative.section(QLatin1Char('/'), 0, 0);
        for (int i = 0; i < patientCount; ++i) {
            if (patients[i].folder() == folder)
                return i;
        }
        return -1;
    }

    static bool isRecordFile(const QString &file)
    {
        static const QRegularExpression record(QStringLiteral("\\.(png|jpg|bmp|mp4)$"),
                                               QRegularExpression::CaseInsensitiveOption);
        return !file.contains(QLatin1String(".mp4-thumbnail.")) && record.match(file).hasMatch();
    }

    // The files the log names after text ("take snap:", "delete record :"),
    // with where each line starts in the log.
    QList<std::pair<qint64, QString>> loggedFiles(const QString &text) const
    {
        QList<std::pair<qint64, QString>> found;
        QFile log(orvex_->logPath());
        if (!log.open(QIODevice::ReadOnly))
            return found;
        const QRegularExpression line(QRegularExpression::escape(text) + " \"(.*)\"$");
        while (!log.atEnd()) {
            const qint64 offset = log.pos();
            const QString current = QString::fromUtf8(log.readLine()).trimmed();
            const QRegularExpressionMatch match = line.match(current);
            if (match.hasMatch())
                found << std::make_pair(offset, match.captured(1));
        }
        return found;
    }

    // Prints what a check found and how the run got there.
    void report(const QString &check, const QStringList &findings)
    {
        if (findings.isEmpty())
            return;
        qWarning().noquote() << check << "-" << findings.size() << "finding(s):";
        for (int i = 0; i < findings.size() && i < 25; ++i)
            qWarning().noquote() << "  " << findings.at(i);
        if (findings.size() > 25)
            qWarning().noquote() << "   ..." << findings.size() - 25 << "more";
        printTrace();
    }

    // The storm's steps, once: the last ones printed, all of them in
    // storm-trace.txt in the test's home (kept with ORVEX_KEEP_TEST_FILES).
    void printTrace()
    {
        if (tracePrinted_)
            return;
        tracePrinted_ = true;
        QFile out(home_.filePath("storm-trace.txt"));
        if (out.open(QIODevice::WriteOnly))
            out.write(trace_.join('\n').toUtf8() + '\n');
        const int from = qMax(0, int(trace_.size()) - 150);
        qWarning().noquote() << "what the storm did (the last" << trace_.size() - from << "of"
                             << trace_.size() << "steps):";
        for (int i = from; i < trace_.size(); ++i)
            qWarning().noquote() << "  " << trace_.at(i);
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(!qEnvironmentVariableIsEmpty("DISPLAY"), "needs an X server");
        QVERIFY(home_.isValid() && received_.isValid() && worklist_.isValid());
        // Nothing of a failed run is removed when asked to keep it.
        home_.setAutoRemove(qEnvironmentVariableIsEmpty("ORVEX_KEEP_TEST_FILES"));
        seed_ = environmentNumber("ORVEX_STORM_SEED", defaultSeed);
        rounds_ = environmentNumber("ORVEX_STORM_ROUNDS", defaultRounds);
        random_.seed(unsigned(seed_));
        root_ = home_.filePath("RecFiles");
        QVERIFY(QDir().mkpath(root_));
    }

    void storm()
    {
        // The PACS and the worklist server.
        const quint16 port = DicomTest::freePort();
        QVERIFY(storescp_.start(
            "storescp", {"+xa", "-aet", "PACS", "-od", received_.path(), QString::number(port)},
            port));
        const QString today = QDate::currentDate().toString("yyyyMMdd");
        QList<DicomTest::WorklistEntry> entries;
        for (int i = 0; i < patientCount; ++i) {
            const StormPatient &patient = patients[i];
            entries << DicomTest::WorklistEntry{
                "ISO_IR 100",
                patient.dicomName(),
                patient.id,
                QStringLiteral("ACC10%1").arg(i + 1),
                QStringLiteral("1.2.826.0.1.3680043.9.7782.10%1").arg(i + 1),
                "ES",
                "ORVEX",
                today,
                patient.scheduled};
        }
        const quint16 worklistPort =
            DicomTest::startWorklistServer(wlmscpfs_, worklist_.path(), "RIS", entries);
        QVERIFY2(worklistPort != 0, "wlmscpfs did not start");
        {
            QSettings settings(home_.filePath("Orvex.ini"), QSettings::IniFormat);
            settings.setValue("path", root_);
            settings.setValue("pacs.host", "127.0.0.1");
            settings.setValue("pacs.port", QString::number(port));
            settings.setValue("pacs.aet", "PACS");
            settings.setValue("pacs.ourae", "ORVEX");
            settings.setValue("worklist.host", "127.0.0.1");
            settings.setValue("worklist.port", QString::number(worklistPort));
            settings.setValue("worklist.aet", "RIS");
        }
        QString why;
        QVERIFY2(makeRegister(&why), qPrintable(why));
        {
            QSqlDatabase lock = QSqlDatabase::addDatabase("QSQLITE", "storm-lock");
            lock.setDatabaseName(home_.filePath("Orvex.db"));
            lock.setConnectOptions("QSQLITE_BUSY_TIMEOUT=3000");
            QVERIFY(lock.open());
        }

        // The camera head's buttons: a FIFO the program reads when it
        // simulates them; opened here for reading too, so a write never
        // waits for a reader.
        const QString fifo = home_.filePath("camera-buttons");
        if (::mkfifo(QFile::encodeName(fifo).constData(), 0600) == 0)
            buttons_ = ::open(QFile::encodeName(fifo).constData(), O_RDWR | O_NONBLOCK);

        orvex_ = std::make_unique<OrvexProcess>(home_.path());
        mapFile_ = home_.filePath("widgets.txt");
        map_ = std::make_unique<WidgetMap>(mapFile_);
        map_->addTo(*orvex_);
        if (buttons_ >= 0)
            orvex_->setEnv("ORVEX_SIMULATE_BUTTONS", fifo);
        QVERIFY(orvex_->start());
        window_ = orvex_->waitForMainWindow(&why);
        QVERIFY2(window_, qPrintable(why));
        QTRY_VERIFY2_WITH_TIMEOUT(orvex_->log().contains("set video dev:"),
                                  qPrintable(orvex_->log()), windowTimeout);
        QTRY_VERIFY_WITH_TIMEOUT(shownWidget("pushButtonRecord").isValid(), windowTimeout);

        clock_.start();
        for (round_ = 1; round_ <= rounds_ && running(); ++round_) {
            settle();
            // Most opens wait for a busy register; the storm's moments are
            // counted from the click that opens.
            const bool busy = random_() % 4 != 0;
            // (the register is held from just before the click that opens)
            const int held = 150 + int(random_() % 600);
            const Route route = randomRoute();
            const int row = int(random_() % patientCount);
            const int actions = 2 + int(random_() % 4);
            const bool errand = random_() % 3 != 0;
            const int afterwards = int(random_() % 3);
            QList<int> moments;
            for (int i = 0; i < actions; ++i)
                moments << int(random_() % 601);
            std::sort(moments.begin(), moments.end());
            if (!openPatient(route, row, busy ? held : 0))
                continue;
            QElapsedTimer sinceOpen;
            sinceOpen.start();
            for (int moment : moments) {
                if (sinceOpen.elapsed() < moment)
                    QTest::qWait(int(moment - sinceOpen.elapsed()));
                stormAction();
            }
            // The user works on before the next patient: often in the
            // record browser, then a few steps more.
            if (errand)
                browseAndAct();
            for (int i = 0; i < afterwards; ++i)
                stormAction();
        }
        settle();
        stopRecording();
        settle();
        const bool ranToTheEnd = running();
        QString ended;
        if (ranToTheEnd)
            ended = orvex_->quitThroughQuestion(window_);
        if (buttons_ >= 0)
            ::close(buttons_);
        buttons_ = -1;
        {
            QSqlDatabase::database("storm-lock", false).close();
        }
        QSqlDatabase::removeDatabase("storm-lock");
        stormRan_ = true;

        const QString allLog = orvex_->log();
        qInfo().noquote()
            << QStringLiteral("identity storm, seed %1: %2 of %3 rounds, %4 patient(s) opened, "
                              "%5 capture key(s) and %6 camera-head press(es) (%7 snapshot(s) "
                              "and %8 recording(s) begun), %9 send(s) answered Yes (%10 object(s) "
                              "received), %11 delete(s) answered Yes (%12 file(s) deleted), "
                              "%13 warning(s)")
                   .arg(seed_)
                   .arg(qMin(round_ - 1, rounds_))
                   .arg(rounds_)
                   .arg(opens_)
                   .arg(keyCaptures_)
                   .arg(headPresses_)
                   .arg(allLog.count("take snap:"))
                   .arg(allLog.count("begin recording:"))
                   .arg(sends_.size())
                   .arg(receivedObjects().size())
                   .arg(deletes_.size())
                   .arg(allLog.count("delete record :"))
                   .arg(warnings_);
        if (!ranToTheEnd || !ended.isEmpty())
            printTrace();
        QVERIFY2(ranToTheEnd, qPrintable("the program ended during the storm, exit code " +
                                         QString::number(orvex_->process().exitCode())));
        QCOMPARE(ended, QString());
        // The storm reached the examination form of the patients.
        headersSeen_.remove(QString());
        bool patientShown = false;
        for (const QString &header : qAsConst(headersSeen_))
            patientShown = patientShown || patientOfHeader(header) >= 0;
        QVERIFY2(opens_ > 0 && patientShown, "no patient was opened");
    }

    // Every file below the record root lies in the folder of the patient its
    // row names, every photo and video has a row, and no folder is named
    // after nobody ("_").
    void everyFileInItsPatientsFolder()
    {
        if (!stormRan_)
            QSKIP("the storm did not run");
        ProgramDatabase db(home_.filePath("Orvex.db"));
        QHash<QString, QStringList> rowsOfFile;
        for (const QStringList &row : db.rows("SELECT uuid,file FROM recd"))
            rowsOfFile[QDir::fromNativeSeparators(row.value(1))] << row.value(0);
        QVERIFY2(!rowsOfFile.isEmpty(), "the register cannot be read");

        QStringList findings;
        QDirIterator folders(root_, QDir::Dirs | QDir::NoDotAndDotDot,
                             QDirIterator::Subdirectories);
        while (folders.hasNext()) {
            const QString folder = folders.next();
            if (QFileInfo(folder).fileName().startsWith(QLatin1Char('_')))
                findings << "a folder of nobody: " + folder;
        }
        const QString anonymous = root_ + "/anonymous_anonymous/";
        for (const QString &file : TestHome::filesBelow(root_, "")) {
            // The home form's own preview captures belong to nobody.
            if (!isRecordFile(file) || file.startsWith(anonymous))
                continue;
            const QStringList uuids = rowsOfFile.value(file);
            if (uuids.isEmpty())
                findings << "no row for " + file + " (in the folder of " +
                                describe(patientOfFile(file)) + ")";
            for (const QString &uuid : uuids) {
                const int patient = patientOfUuid(uuid);
                if (patient < 0)
                    findings << "a row of an unknown patient (" + uuid + ") for " + file;
                else if (patientOfFile(file) != patient)
                    findings << file + " has a row of " + describe(patient) +
                                    " but lies in the folder of " + describe(patientOfFile(file));
            }
            if (uuids.size() > 1)
                findings << QString::number(uuids.size()) + " rows for " + file;
        }
        report("files and their patients' folders", findings);
        QVERIFY2(findings.isEmpty(), qPrintable(findings.value(0)));
    }

    // No row is left whose file is gone.
    void noRowWithoutItsFile()
    {
        if (!stormRan_)
            QSKIP("the storm did not run");
        ProgramDatabase db(home_.filePath("Orvex.db"));
        const QList<QStringList> rows = db.rows("SELECT uuid,file FROM recd");
        QVERIFY2(!rows.isEmpty(), "the register cannot be read");
        QStringList findings;
        for (const QStringList &row : rows) {
            if (!QFileInfo::exists(row.value(1)))
                findings << "a row of " + describe(patientOfUuid(row.value(0))) +
                                " for the missing file " + row.value(1);
        }
        report("rows without their files", findings);
        QVERIFY2(findings.isEmpty(), qPrintable(findings.value(0)));
    }

    // Every object the PACS received names, by PatientID and PatientName,
    // the patient whose folder its file came from and whose header was
    // shown when "Send" was answered; none has an empty PatientID.
    void everySentObjectNamesItsPatient()
    {
        if (!stormRan_)
            QSKIP("the storm did not run");
        // An object's SOP Instance UID is made from the uuid the program
        // filed it under, the day and the file's name: every file that was
        // there in this run, under every uuid (the empty one too), tells
        // which file and which uuid an object came from.
        QSet<QString> files(initialFiles_.keyBegin(), initialFiles_.keyEnd());
        for (const QString &file : TestHome::filesBelow(root_, ""))
            files.insert(file);
        for (const char *text : {"take snap:", "begin recording:", "delete record :"}) {
            for (const auto &logged : loggedFiles(text))
                files.insert(logged.second);
        }
        QHash<QString, std::pair<QString, QString>> sourceOfUid; // uid -> (uuid, file)
        const QDate today = QDate::currentDate();
        for (const QString &file : qAsConst(files)) {
            for (const QDate &day : {today.addDays(-1), today, today.addDays(1)}) {
                for (const QString &uuid :
                     {patients[0].uuid, patients[1].uuid, patients[2].uuid, QString()}) {
                    sourceOfUid.insert(
                        DicomStudy::instanceUid(uuid, day, QFileInfo(file).fileName()),
                        std::make_pair(uuid, file));
                }
            }
        }
        QHash<QString, const SendPress *> pressOfObject;
        for (const SendPress &press : qAsConst(sends_)) {
            for (const QString &object : press.objects)
                pressOfObject.insert(object, &press);
        }

        QStringList findings;
        QStringList objects = receivedObjects().values();
        objects.sort();
        for (const QString &object : qAsConst(objects)) {
            const QString id = DicomTest::dumpValue(object, "0010,0020");
            const QString name = DicomTest::dumpValue(object, "0010,0010");
            const QString uid = DicomTest::dumpValue(object, "0008,0018");
            const QString what = QFileInfo(object).fileName() + " (PatientID \"" + id +
                                 "\", PatientName \"" + name + "\")";
            const int patient = patientOfId(id);
            if (id.isEmpty())
                findings << what + ": empty PatientID";
            else if (patient < 0)
                findings << what + ": PatientID of nobody in the register";
            else if (name != patients[patient].dicomName())
                findings << what + ": the name of another patient than " + id + " (his is " +
                                patients[patient].dicomName() + ")";

            const auto source = sourceOfUid.constFind(uid);
            if (source == sourceOfUid.constEnd()) {
                findings << what + ": made without its record's identifiers (SOP Instance UID " +
                                uid + " derives from no record file under any patient)";
            } else {
                const int owner = patientOfFile(source->second);
                if (owner != patient)
                    findings << what + ": made from " + source->second + " in the folder of " +
                                    describe(owner);
                if (owner >= 0 && source->first != patients[owner].uuid)
                    findings << what + ": " + source->second + " filed under the uuid of " +
                                    describe(patientOfUuid(source->first));
            }

            const SendPress *press = pressOfObject.value(object);
            if (!press) {
                findings << what + ": arrived while no send was answered";
            } else if (patientOfHeader(press->header) != patient || patient < 0) {
                findings << what + ": sent in round " + QString::number(press->round) +
                                " while the header showed \"" + press->header + "\"";
            }
        }
        qInfo().noquote() << objects.size() << "object(s) received for" << sends_.size()
                          << "send(s)";
        report("objects on the PACS", findings);
        QVERIFY2(findings.isEmpty(), qPrintable(findings.value(0)));
    }

    // Every file the program deleted (its log line, or gone from the disk)
    // was of the patient whose header was shown when "Delete" was answered.
    void everyDeletionOfTheShownPatient()
    {
        if (!stormRan_)
            QSKIP("the storm did not run");
        QStringList findings;
        QSet<QString> deleted;
        for (const auto &logged : loggedFiles("delete record :")) {
            const QString &file = logged.second;
            deleted.insert(file);
            const DeletePress *press = nullptr;
            for (const DeletePress &candidate : qAsConst(deletes_)) {
                if (candidate.logOffset <= logged.first)
                    press = &candidate;
            }
            const int owner = patientOfFile(file);
            if (!press) {
                findings << file + " (of " + describe(owner) +
                                ") deleted before any Delete was answered";
                continue;
            }
            const int shown = patientOfHeader(press->header);
            if (shown < 0 || shown != owner)
                findings << file + " of " + describe(owner) + " deleted in round " +
                                QString::number(press->round) + " while the header showed \"" +
                                press->header + "\"";
        }
        for (auto it = initialFiles_.constBegin(); it != initialFiles_.constEnd(); ++it) {
            if (!QFileInfo::exists(it.key()) && !deleted.contains(it.key()))
                findings << it.key() + " of " + describe(it.value()) +
                                " is gone without a deletion";
        }
        qInfo().noquote() << deleted.size() << "file(s) deleted for" << deletes_.size()
                          << "delete(s)";
        report("deleted files", findings);
        QVERIFY2(findings.isEmpty(), qPrintable(findings.value(0)));
    }

private:
    QTemporaryDir home_;
    QTemporaryDir received_;
    QTemporaryDir worklist_;
    DicomTest::Peer storescp_;
    DicomTest::Peer wlmscpfs_;
    QString root_;
    std::unique_ptr<OrvexProcess> orvex_;
    std::unique_ptr<WidgetMap> map_;
    QString mapFile_;
    qint64 lastClick_ = 0;
    unsigned long window_ = 0;
    int buttons_ = -1;

    int seed_ = 0;
    int rounds_ = 0;
    int round_ = 0;
    std::mt19937 random_;
    QElapsedTimer clock_;
    bool registerHeld_ = false;
    bool stormRan_ = false;

    // The initial photos and their patients.
    QHash<QString, int> initialFiles_;
    QList<DeletePress> deletes_;
    QList<SendPress> sends_;
    bool sendPending_ = false;
    QSet<QString> receivedBefore_;
    QSet<QString> headersSeen_;
    int opens_ = 0;
    int keyCaptures_ = 0;
    int headPresses_ = 0;
    int warnings_ = 0;
    QStringList trace_;
    bool tracePrinted_ = false;
};

ORVEX_TEST_GUILESS_MAIN(TestOrvexIdentityStorm)
#include "tst_orvexidentitystorm.moc"
