// The real program on the simulated camera with patients whose IDs and names
// are as long as the patient form takes them: a 64-character ID and first
// and last names of 32 characters, in Latin letters and in Chinese (three
// bytes a character on the disk). Each is opened from the patient list and
// gets a photo (F10) and a video (F11, F11): the files lie in his folder
// below the record root, every folder and file name takes at most 255 bytes,
// the rows are his, and nothing failed. A patient whose ID and name hold
// markup is opened too: the header shows his texts as they are stored.
// One start of the program serves all three.

#include "patients/schema.h"
#include "tests/exam/orvexdriver.h"
#include "tests/support/ffprobe.h"
#include "tests/support/orvexprocess.h"
#include "tests/support/testhome.h"
#include "tests/support/x11windows.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSettings>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <X11/keysym.h>

#include <memory>

using namespace OrvexDriver;

namespace {

struct LongPatient
{
    QString uuid;
    QString id;
    QString first;
    QString last;

    // The examination form's header while he is open (first name first).
    QString header() const { return id + QStringLiteral("  --  ") + first + ' ' + last; }
};

QString latin(int count, const QString &start)
{
    static const QString alphabet = QStringLiteral("abcdefghijklmnopqrstuvwxyz0123456789");
    QString text = start;
    for (int i = 0; text.size() < count; ++i)
        text += alphabet.at(i % alphabet.size());
    return text;
}

// count different Chinese characters.
QString han(int count, int first)
{
    QString text;
    for (int i = 0; i < count; ++i)
        text += QChar(0x4e00 + (first + i * 53) % 0x5000);
    return text;
}

int bytes(const QString &name)
{
    return int(QFile::encodeName(name).size());
}

// Listed by uuid, so in this order in the patient list.
const LongPatient latinPatient{"1a1a1a1a-0000-4000-8000-00000000000a", latin(64, "ID"),
                               latin(32, "Anne"), latin(32, "Smith")};
const LongPatient chinesePatient{"2b2b2b2b-0000-4000-8000-00000000000b", han(64, 0), han(32, 700),
                                 han(32, 1400)};
const LongPatient markupPatient{"3c3c3c3c-0000-4000-8000-00000000000c", "<b>bold</b>", "<i>x</i>",
                                "Smith"};

} // namespace

class TestOrvexLongNames : public QObject
{
    Q_OBJECT
private:
    QTemporaryDir home_;
    QString root_;
    std::unique_ptr<OrvexProcess> orvex_;
    std::unique_ptr<WidgetMap> map_;
    std::unique_ptr<ProgramDatabase> db_;
    unsigned long window_ = 0;

    bool makeRegister(QString *why)
    {
        const QString connection = QStringLiteral("long-names-setup");
        bool ok = true;
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
            db.setDatabaseName(home_.filePath("Orvex.db"));
            ok = db.open();
            QSqlQuery query(db);
            for (const QString &statement : Schema::statements(false))
                ok = ok && query.exec(statement);
            for (const LongPatient &patient : {latinPatient, chinesePatient, markupPatient}) {
                ok = ok && query.prepare("INSERT INTO user (uuid,idno,fnam,lnam,gend,bday) "
                                         "VALUES (?,?,?,?,0,'1971-02-03')");
                query.addBindValue(patient.uuid);
                query.addBindValue(patient.id);
                query.addBindValue(patient.first);
                query.addBindValue(patient.last);
                ok = ok && query.exec();
            }
            if (!ok)
                *why = query.lastError().text() + db.lastError().text();
            db.close();
        }
        QSqlDatabase::removeDatabase(connection);
        return ok;
    }

    bool running() const { return orvex_ && orvex_->process().state() == QProcess::Running; }

    // Waits until the widget of that name (inside ancestor) is shown, and
    // enabled when asked; invalid when it did not come.
    ShownWidget waitForWidget(const QString &name, const QString &ancestor = QString(),
                              bool enabled = true, int timeout = windowTimeout)
    {
        ShownWidget widget;
        // The outcome is the widget, or an invalid one.
        (void)QTest::qWaitFor(
            [&] {
                widget = map_->widget(name, ancestor);
                return (widget.isValid() && (widget.enabled || !enabled)) || !running();
            },
            timeout);
        return widget.isValid() && (widget.enabled || !enabled) ? widget : ShownWidget();
    }

    // The text of the program's "Warning" box; empty when none is shown.
    QString warning() const
    {
        if (X11Windows::find("Warning").isEmpty())
            return QString();
        return map_->widget("MessageBoxTextLabel").text;
    }

    // What the program said last, for a failure's message.
    QString lastWords() const
    {
        return "the program says \"" + warning() + "\"; its log ends with:\n" +
               orvex_->logLines().mid(qMax(0, int(orvex_->logLines().size()) - 8)).join('\n');
    }

    // Answers the "Warning" boxes a failed step left with OK, so the next
    // step starts from a free window.
    void dismissWarnings()
    {
        for (unsigned long box : X11Windows::find("Warning"))
            sendKey(box, XK_Return);
        QVERIFY(
            QTest::qWaitFor([] { return X11Windows::find("Warning").isEmpty(); }, windowTimeout));
    }

    // From wherever the program is, the home form's patient list.
    void showPatientList()
    {
        dismissWarnings();
        if (!map_->widget("pushButtonRecord").isValid()) {
            const ShownWidget home = waitForWidget("toolButtonHome");
            QVERIFY2(home.isValid(), "no home button");
            QVERIFY(clickAt(home.rect.center()));
        }
        ShownWidget list = waitForWidget("pushButtonRecord");
        QVERIFY2(list.isValid(), "the home form did not come");
        if (!list.checked)
            QVERIFY(clickAt(list.rect.center()));
        QVERIFY2(QTest::qWaitFor(
                     [&] {
                         list = map_->widget("pushButtonRecord");
                         return (list.isValid() && list.checked) || !running();
                     },
                     windowTimeout),
                 "the patient list did not come");
    }

    // Opens the patient in that row of the patient list and waits until the
    // examination form's header shows him.
    void openFromList(int row, const LongPatient &patient)
    {
        showPatientList();
        if (QTest::currentTestFailed())
            return;
        // The rows lie in the lowest of the table's scroll-area viewports (its
        // header is one too).
        ShownWidget viewport;
        QVERIFY2(QTest::qWaitFor(
                     [&] {
                         for (const ShownWidget &candidate :
                              WidgetMap::findAll(map_->widgets(), "qt_scrollarea_viewport",
                                                 "tableWidgetPatientInfo")) {
                             if (!viewport.isValid() || candidate.rect.top() > viewport.rect.top())
                                 viewport = candidate;
                         }
                         return viewport.isValid() || !running();
                     },
                     windowTimeout),
                 "the patient table is not shown");
        // A click into the first row selects it, and "Open" can be pressed.
        bool selected = false;
        for (int attempt = 0; attempt < 4 && !selected && running(); ++attempt) {
            QVERIFY(clickAt(viewport.rect.topLeft() + QPoint(40, 8)));
            selected = waitForWidget("pushButtonOpen", "PatientListForm", true, 5000).isValid();
        }
        QVERIFY2(selected, "no row of the patient list could be selected");
        for (int i = 0; i < row; ++i)
            QVERIFY(sendKey(window_, XK_Down));
        QVERIFY(clickAt(waitForWidget("pushButtonOpen", "PatientListForm").rect.center()));

        ShownWidget header;
        QVERIFY2(QTest::qWaitFor(
                     [&] {
                         header = map_->widget("labelPatient");
                         return (header.isValid() && header.text == patient.header()) || !running();
                     },
                     windowTimeout),
                 qPrintable("the header shows \"" + header.text + "\", not \"" + patient.header() +
                            "\""));
    }

    // The files of the patient's rows.
    QStringList filesOf(const LongPatient &patient)
    {
        QStringList files;
        for (const QStringList &row :
             db_->rows("SELECT file FROM recd WHERE uuid=? ORDER BY dttm", {patient.uuid}))
            files << QDir::fromNativeSeparators(row.value(0));
        return files;
    }

    // Waits until the wall clock is past the second of now, so the program,
    // which takes one capture a second, takes the next key.
    static void nextSecond()
    {
        const qint64 second = QDateTime::currentSecsSinceEpoch();
        QVERIFY(QTest::qWaitFor([&] { return QDateTime::currentSecsSinceEpoch() > second; }, 5000));
    }

    // F10, then F11 twice, for the patient just opened: a photo and a video in
    // his folder, each with its row. Gives his folder below the root.
    void captureFor(const LongPatient &patient, QString *folder)
    {
        // F10 is taken ("take snap:") once the camera page has the patient;
        // pressed until taken.
        const int snaps = orvex_->log().count("take snap:");
        bool taken = false;
        for (int attempt = 0; attempt < 20 && !taken && warning().isEmpty() && running();
             ++attempt) {
            nextSecond();
            QVERIFY(X11Windows::pressKey(window_, XK_F10));
            taken = QTest::qWaitFor(
                [&] { return orvex_->log().count("take snap:") > snaps || !warning().isEmpty(); },
                5000);
            taken = orvex_->log().count("take snap:") > snaps;
        }
        QVERIFY2(taken, qPrintable("F10 was not taken; " + lastWords()));
        QStringList files;
        QVERIFY2(QTest::qWaitFor(
                     [&] {
                         files = filesOf(patient);
                         return !files.isEmpty();
                     },
                     windowTimeout),
                 "the photo has no row");
        const QString photo = files.first();
        QVERIFY2(QFileInfo(photo).isFile(), qPrintable(photo));
        const QString day = QFileInfo(photo).absolutePath();
        *folder = QFileInfo(day).absolutePath();

        // F11 begins a recording in the same day folder.
        const int begun = orvex_->log().count("begin recording:");
        const int finished = orvex_->log().count("finish recording");
        nextSecond();
        QVERIFY(X11Windows::pressKey(window_, XK_F11));
        QTRY_VERIFY2_WITH_TIMEOUT(orvex_->log().count("begin recording:") > begun,
                                  qPrintable(lastWords()), windowTimeout);
        QString video;
        QTRY_VERIFY_WITH_TIMEOUT(!(video = TestHome::filesBelow(day, ".mp4").value(0)).isEmpty(),
                                 windowTimeout);
        // A second of pictures has reached the disk.
        QTRY_VERIFY_WITH_TIMEOUT(FfProbe::duration(FfProbe::probe(video), "video") >= 1.0, 60000);
        QVERIFY(X11Windows::pressKey(window_, XK_F11));
        QTRY_VERIFY2_WITH_TIMEOUT(orvex_->log().count("finish recording") > finished,
                                  qPrintable(lastWords()), windowTimeout);
        QTRY_VERIFY_WITH_TIMEOUT(filesOf(patient).contains(video), windowTimeout);
        // The recorder's thumbnail beside it, the longest name written there.
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(video + "-thumbnail.png"), windowTimeout);
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(!qEnvironmentVariableIsEmpty("DISPLAY"), "needs an X server");
        QVERIFY(home_.isValid());
        home_.setAutoRemove(qEnvironmentVariableIsEmpty("ORVEX_KEEP_TEST_FILES"));
        root_ = home_.filePath("RecFiles");
        QVERIFY(QDir().mkpath(root_));
        QString why;
        QVERIFY2(makeRegister(&why), qPrintable(why));
        {
            QSettings settings(home_.filePath("Orvex.ini"), QSettings::IniFormat);
            settings.setValue("path", root_);
            settings.setValue("ImageFormat", "png");
            settings.setValue("lastAudioDevice", "sim#audio#mic");
        }
        orvex_ = std::make_unique<OrvexProcess>(home_.path());
        map_ = std::make_unique<WidgetMap>(home_.filePath("widgets.txt"));
        map_->addTo(*orvex_);
        QVERIFY(orvex_->start());
        window_ = orvex_->waitForMainWindow(&why);
        QVERIFY2(window_, qPrintable(why));
        QTRY_VERIFY2_WITH_TIMEOUT(orvex_->log().contains("set audio dev:"),
                                  qPrintable(orvex_->log()), windowTimeout);
        db_ = std::make_unique<ProgramDatabase>(home_.filePath("Orvex.db"));
    }

    void longestNamesCapture_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<bool>("chinese");
        QTest::newRow("Latin") << 0 << false;
        QTest::newRow("Chinese") << 1 << true;
    }

    // A photo and a video for the patient, in his own folder, in names of at
    // most 255 bytes; the Latin patient's folder is named as it always was.
    void longestNamesCapture()
    {
        QFETCH(int, row);
        QFETCH(bool, chinese);
        const LongPatient &patient = chinese ? chinesePatient : latinPatient;
        openFromList(row, patient);
        if (QTest::currentTestFailed())
            return;
        QString folder;
        captureFor(patient, &folder);
        if (QTest::currentTestFailed())
            return;

        // His folder, directly below the root, starts with his ID.
        QCOMPARE(QFileInfo(folder).absolutePath(), root_);
        const QString name = QFileInfo(folder).fileName();
        QVERIFY2(name.startsWith(patient.id + '_'), qPrintable(name));
        if (chinese) {
            // ID and names take 385 bytes: the folder name is cut, and marked.
            QVERIFY(bytes(patient.id + '_' + patient.first + '-' + patient.last) > 255);
            QVERIFY2(name.contains(QRegularExpression("~[0-9a-f]{8}$")), qPrintable(name));
        } else {
            QCOMPARE(name, patient.id + '_' + patient.first + '-' + patient.last);
        }

        // Every file of his rows lies in his folder, and every name below the
        // root takes at most 255 bytes.
        const QStringList files = filesOf(patient);
        QCOMPARE(files.filter(QRegularExpression("\\.png$")).size() +
                     files.filter(QRegularExpression("\\.mp4$")).size(),
                 files.size());
        QVERIFY(!files.filter(QRegularExpression("\\.png$")).isEmpty());
        QCOMPARE(files.filter(QRegularExpression("\\.mp4$")).size(), 1);
        for (const QString &file : files) {
            QVERIFY2(file.startsWith(folder + '/') && QFileInfo(file).isFile(), qPrintable(file));
            QCOMPARE(QFileInfo(file).fileName().left(patient.id.size() + 1), patient.id + '_');
        }
        for (const QString &file : TestHome::filesBelow(root_, "")) {
            for (const QString &component : file.mid(root_.size() + 1).split('/'))
                QVERIFY2(bytes(component) <= 255,
                         qPrintable(QString::number(bytes(component)) + " bytes: " + component));
        }
        QVERIFY2(!orvex_->log().contains("Failed to create directory") &&
                     !orvex_->log().contains("make save directory failed"),
                 qPrintable(lastWords()));
        QVERIFY2(warning().isEmpty(), qPrintable(lastWords()));
    }

    // The header shows an ID and a name that hold markup as they are stored.
    void markupShownAsStored() { openFromList(2, markupPatient); }

    // Modify, then Escape, then every tab and another patient: the patient
    // editor stays in its tab, read-only, and shows the next patient.
    void editorSurvivesEscape()
    {
        const auto tab = [this](const char *name) {
            const ShownWidget button = waitForWidget(QLatin1String(name));
            QVERIFY2(button.isValid(), name);
            QVERIFY(clickAt(button.rect.center()));
        };
        const auto idShown = [this](bool enabled, const QString &text) {
            return QTest::qWaitFor(
                [&] {
                    const ShownWidget id = map_->widget("lineEditIDNumber", "PatientInfoDialog");
                    return (id.isValid() && id.enabled == enabled && id.text == text) || !running();
                },
                windowTimeout);
        };
        tab("pushButtonPatientInfo");
        QVERIFY2(idShown(false, markupPatient.id), "the editor does not show the patient");
        const ShownWidget modify = waitForWidget("pushButtonModify", "PatientInfoDialog");
        QVERIFY2(modify.isValid(), "no Modify button");
        QVERIFY(clickAt(modify.rect.center()));
        QVERIFY2(idShown(true, markupPatient.id), "Modify did not start an edit");
        QVERIFY(sendKey(window_, XK_Escape));
        QVERIFY2(idShown(false, markupPatient.id), "Escape left no read-only editor");
        for (const char *name :
             {"pushButtonCamera", "pushButtonDiagnosticRecord", "pushButtonPatientInfo"})
            tab(name);
        QVERIFY2(idShown(false, markupPatient.id), "the editor is gone after the tabs");

        openFromList(0, latinPatient);
        tab("pushButtonPatientInfo");
        QVERIFY2(idShown(false, latinPatient.id), "the editor is gone for the next patient");
        QVERIFY(running());
    }

    // The patients' rows stay apart; the program ends normally.
    void cleanupTestCase()
    {
        if (!running() || !window_)
            return;
        QStringList owners;
        for (const QStringList &row : db_->rows("SELECT uuid FROM recd"))
            owners << row.value(0);
        QVERIFY(!owners.contains(markupPatient.uuid));
        dismissWarnings();
        QCOMPARE(orvex_->quitThroughQuestion(window_), QString());
    }
};

ORVEX_TEST_GUILESS_MAIN(TestOrvexLongNames)
#include "tst_orvexlongnames.moc"
