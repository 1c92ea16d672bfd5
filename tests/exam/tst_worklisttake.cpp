// Taking a worklist item against the patient register: the patient is found
// by his ID, name and issuer of the ID, or added with the item's values (what
// the item leaves empty stays unknown); when the register is not sure the
// candidates come back and nothing is stored; the item's study identifiers
// are kept as the order of his examination of the day; a failure is told in
// the user's language with the driver's text in the log only. The items of
// the first tests come from wlmscpfs.

#include "dicom/dicomstudy.h"
#include "dicom/dicomvalue.h"
#include "dicom/zdicom.h"
#include "exam/examination.h"
#include "exam/worklisttake.h"
#include "patients/patientstore.h"
#include "tests/dicom/dicomtestsupport.h"
#include "tests/patients/patientsdbkit.h"
#include "tests/support/testhome.h"

#include <QDir>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QTranslator>

using namespace DicomTest;
using PatientsTestKit::sql;
using WorklistTake::Outcome;

namespace {

// Sorted by uuid, so that results can be compared as lists. The tests pick the columns by
// position: 0 uuid, 2 first name, 3 last name, 4 gender, 5 birthday. The result of sql() is not
// looked at, so a failed query looks like an ID nobody has.
QList<QList<QVariant>> usersWithId(const QString &id)
{
    QList<QList<QVariant>> rows;
    sql(QStringLiteral("SELECT uuid,idno,fnam,lnam,gend,bday FROM user WHERE idno=? ORDER BY uuid"),
        {id}, &rows);
    return rows;
}

// Keeps the order by uuid of usersWithId(). Tests that compare this with their own list have to
// name the uuids in ascending order, as matching_data() does with "m03-a" before "m03-b".
QStringList uuidsWithId(const QString &id)
{
    QStringList uuids;
    for (const auto &row : usersWithId(id))
        uuids << row.at(0).toString();
    return uuids;
}

// Starts a take through one of WorklistTake's ways and waits for its
// outcome; a take that never answers fails with "no answer".
Outcome waitFor(const std::function<void(QObject *, WorklistTake::Done)> &start)
{
    QObject receiver;
    Outcome got;
    // Set before the start and overwritten as a whole by the outcome. If the text is still there
    // after the wait, no answer came, which tells a timeout from a failure the take itself
    // reported.
    got.message = QStringLiteral("no answer");
    bool answered = false;
    start(&receiver, [&got, &answered](const Outcome &outcome) {
        got = outcome;
        answered = true;
    });
    // Runs the event loop for up to 30 seconds, in which the outcome can arrive. If the callback
    // was already called during start, the condition holds at once and nothing is waited for.
    if (!QTest::qWaitFor([&answered] { return answered; }, 30000))
        got.kind = Outcome::Failed;
    return got;
}

Outcome take(const WorklistItem &item, const QDate &day)
{
    // Capturing by reference is enough here: waitFor() calls the function before it returns, while
    // item and day are still alive.
    return waitFor([&](QObject *receiver, WorklistTake::Done done) {
        WorklistTake::take(item, day, receiver, done);
    });
}

QStringList issuersOf(const QString &uuid)
{
    QObject receiver;
    bool answered = false;
    QStringList found;
    PatientStore::issuers({uuid}, &receiver,
                          [&](bool ok, const QHash<QString, QStringList> &issuers) {
                              // A lookup that reports failure leaves answered false, so it waits
                              // out the 30 seconds and ends as "no answer", just like one that
                              // never calls back. An empty list therefore means a lookup that
                              // succeeded and found no issuer.
                              answered = ok;
                              found = issuers.value(uuid);
                          });
    if (!QTest::qWaitFor([&answered] { return answered; }, 30000))
        return {QStringLiteral("no answer")};
    return found;
}

bool noteIssuer(const QString &uuid, const QString &issuer)
{
    QObject receiver;
    // Three states: -1 while waiting, 0 for a refusal, 1 for saved. The wait ends with either
    // answer, so a refusal is known at once instead of after the timeout.
    int state = -1;
    PatientStore::saveIssuer(uuid, issuer, &receiver,
                             [&state](bool ok, const QString &) { state = ok ? 1 : 0; });
    return QTest::qWaitFor([&state] { return state >= 0; }, 30000) && state == 1;
}

// Turns the three results of PatientStore::order() into text: the accession number when an order
// was found, "none" when there is none, "failed" for anything else. A database error thus cannot
// pass where a test expects that no order was stored.
QString accessionOfOrder(const QString &uuid, const QDate &day)
{
    QObject receiver;
    ExamOrder order;
    const int found =
        PatientStore::order(uuid, day.toString(QStringLiteral("yyyy-MM-dd")), &receiver, &order);
    return found == 1 ? order.accessionNumber : found == 0 ? QStringLiteral("none") : "failed";
}

WorklistItem makeItem(const QString &id, const QString &name, const QString &issuer,
                      const QString &accession)
{
    WorklistItem item;
    item.patientId = id;
    item.patientName = name;
    item.issuerOfPatientId = issuer;
    // The same birth date that matching() gives its stored patients, so that its rows differ in
    // name and issuer alone.
    item.birthDate = QDate(1970, 1, 2);
    item.sex = QStringLiteral("F");
    item.accessionNumber = accession;
    // The digits after the three letters end the UID: "ACC801" gives a UID ending in ".9.801". The
    // accession number has to be three letters followed by digits, or the result is no valid UID.
    item.studyInstanceUid = QStringLiteral("1.2.826.0.1.3680043.9.7783.9.") + accession.mid(3);
    return item;
}

// Marks every text of WorklistTake it translates: what the user is told
// comes through the translation.
class MarkingTranslator : public QTranslator
{
public:
    // A QTranslator without a loaded file counts as empty, and installTranslator() returns false
    // for an empty one. Without this override the test would fail when installing it.
    bool isEmpty() const override { return false; }
    QString translate(const char *context, const char *source, const char * = nullptr,
                      int = -1) const override
    {
        // A null string tells Qt that this translator has nothing for the text, so texts of other
        // contexts go on to the next translator or stay as in the source.
        if (qstrcmp(context, "WorklistTake") != 0)
            return QString();
        return QStringLiteral("[xx] ") + QString::fromUtf8(source);
    }
};

// Fills the identifiers and leaves all else at its default, which makes it an order without
// detail. "ACC911" gives "RP911", "SPS911" and a UID ending in ".7.911". The day is fixed, so two
// orders made for one uuid belong to the same examination and the later one replaces the earlier.
ExamOrder makeOrder(const QString &uuid, const QString &accession)
{
    ExamOrder order;
    order.uuid = uuid;
    order.day = QStringLiteral("2026-07-01");
    order.studyInstanceUid = QStringLiteral("1.2.826.0.1.3680043.9.7783.7.") + accession.mid(3);
    order.accessionNumber = accession;
    order.requestedProcedureId = QStringLiteral("RP") + accession.mid(3);
    order.requestedProcedureDescription = QStringLiteral("Gastroscopy");
    order.scheduledProcedureStepId = QStringLiteral("SPS") + accession.mid(3);
    return order;
}

// Compares every field of two orders.
void compareOrders(const ExamOrder &got, const ExamOrder &want)
{
    // A failing QCOMPARE returns from this helper, not from the test that called it. The test is
    // marked as failed, but its next lines still run.
    QCOMPARE(got.uuid, want.uuid);
    QCOMPARE(got.day, want.day);
    QCOMPARE(got.studyInstanceUid, want.studyInstanceUid);
    QCOMPARE(got.accessionNumber, want.accessionNumber);
    QCOMPARE(got.requestedProcedureId, want.requestedProcedureId);
    QCOMPARE(got.requestedProcedureDescription, want.requestedProcedureDescription);
    QCOMPARE(got.scheduledProcedureStepId, want.scheduledProcedureStepId);
    QCOMPARE(got.patientName, want.patientName);
    QCOMPARE(got.issuerOfPatientId, want.issuerOfPatientId);
    QCOMPARE(got.referringPhysicianName, want.referringPhysicianName);
    QCOMPARE(got.scheduledProcedureStepDescription, want.scheduledProcedureStepDescription);
    QCOMPARE(got.scheduledDate, want.scheduledDate);
    QCOMPARE(got.scheduledTime, want.scheduledTime);
    QCOMPARE(got.requestedProcedureCodes, want.requestedProcedureCodes);
    QCOMPARE(got.scheduledProtocolCodes, want.scheduledProtocolCodes);
}

} // namespace

// Lets a list of orders be a column of test data. It has to stand outside the unnamed namespace,
// at global scope, and before the first use of the type in addColumn and QFETCH.
Q_DECLARE_METATYPE(ExamOrder)

class TestWorklistTake : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    // Qt Test runs the slots in the order of their declaration. This one has to stay ahead of
    // those that save orders or issuers, because it checks that the tables for them do not exist
    // yet.
    void noTableWithoutOrder();
    void orderKeptBeforeItsDetail();
    void orderRoundTrip_data();
    void orderRoundTrip();
    void unknownPatientAddedOnce_data();
    void unknownPatientAddedOnce();
    void knownPatientReused();
    void matching_data();
    void matching();
    void chosenCandidateKeepsTheIssuer();
    void newPatientBesideTheCandidates();
    void failureToldInTheUsersLanguage();
    void takenItemReachesThePacsWhole_data();
    void takenItemReachesThePacsWhole();

private:
    WorklistItem item(const QString &accession);

    // Declared before server_, so it is destroyed after it: the directory handed to the worklist
    // server is removed once the Peer is gone.
    QTemporaryDir dir_;
    Peer server_;
    quint16 port_ = 0;
    // What the one query in initTestCase() brought. The tests do not change it; they get copies
    // through item().
    QList<WorklistItem> items_;
};

void TestWorklistTake::initTestCase()
{
    QVERIFY(dir_.isValid());
    const QDate day(2026, 5, 4);
    // The date form DICOM uses, here "20260504". The query below asks for the same day, so all
    // entries match it.
    const QString date = day.toString(QStringLiteral("yyyyMMdd"));
    // The start times come both with and without seconds, "093000" and "1415"; DICOM allows
    // leaving out the last parts of a time. The tests expect them back as 9:30 and 14:15.
    QList<WorklistEntry> entries{
        {"ISO_IR 100", QStringLiteral("Müller^Jürgen^Karl^Dr."), "P100", "ACC100",
         "1.2.826.0.1.3680043.9.7783.1", "ES", "ORVEX", date, "093000", "19600304", "M"},
        {"ISO_IR 192", QStringLiteral("张^伟"), "P200", "ACC200", "1.2.826.0.1.3680043.9.7783.2",
         "ES", "ORVEX", date, "1415", "19751231", "F"},
        {"ISO_IR 100", QStringLiteral("Lee^Ann"), "P300", "ACC300", "1.2.826.0.1.3680043.9.7783.3",
         "ES", "ORVEX", date, "1500", "19800203", "F"},
        // Neither birth date, nor sex, nor given name.
        {"ISO_IR 100", QStringLiteral("Ohnevorname"), "P400", "ACC400",
         "1.2.826.0.1.3680043.9.7783.4", "ES", "ORVEX", date, "1600", "", ""},
    };
    // The first item says all an order keeps beyond the identifiers.
    entries[0].issuer = QStringLiteral("Städtisches Klinikum");
    entries[0].referringPhysician = QStringLiteral("Weiß^Hans");
    entries[0].stepDescription = QStringLiteral("Ösophagogastroduodenoskopie");
    // One requested code and two protocol codes, the counts that the "Latin-1" row of
    // unknownPatientAddedOnce() expects. One of the protocol codes has a scheme version and the
    // others have none, so a present and an absent version are both carried through.
    entries[0].requestedCodes = {{"GAS01", "99ORVEX", "", QStringLiteral("Gastroskopie")}};
    entries[0].protocolCodes = {{"P-BX", "99ORVEX", "2.1", QStringLiteral("Biopsie")},
                                {"P-CH", "99ORVEX", "", QStringLiteral("Färbung")}};
    // A name with its ideographic and phonetic groups.
    WorklistEntry yamada{"ISO_IR 192", QStringLiteral("Yamada^Tarou=山田^太郎=やまだ^たろう"),
                         "P500", "ACC500", "1.2.826.0.1.3680043.9.7783.5", "ES", "ORVEX", date,
                         "1700", "19720510", "M"};
    yamada.issuer = QStringLiteral("東京病院");
    yamada.referringPhysician = QStringLiteral("Suzuki^Ichiro=鈴木^一郎=すずき^いちろう");
    yamada.stepDescription = QStringLiteral("上部消化管内視鏡検査");
    // takenItemReachesThePacsWhole() asks for at least one requested code in the items it takes,
    // so this entry needs one. It has no protocol codes.
    yamada.requestedCodes = {{"76009000", "SCT", "", QStringLiteral("Esophagogastroduodenoscopy")}};
    entries.append(yamada);
    port_ = startWorklistServer(server_, dir_.path(), QStringLiteral("RIS"), entries);
    QVERIFY(port_ != 0);
    PacsEndpoint endpoint{QStringLiteral("127.0.0.1"), port_, QStringLiteral("RIS"),
                          QStringLiteral("ORVEX")};
    WorklistQuery query;
    query.date = day;
    QVERIFY2(query.run(endpoint, &items_), qPrintable(query.error()));
    // Checked here so that a lost entry shows up at the query and not later as an odd failure of a
    // single test.
    QCOMPARE(items_.size(), 5);
}

// An unknown accession number gives a default item, whose own number is empty. Tests that compare
// the item's number with the one asked for notice this before they take it.
WorklistItem TestWorklistTake::item(const QString &accession)
{
    for (const WorklistItem &i : qAsConst(items_)) {
        if (i.accessionNumber == accession)
            return i;
    }
    return WorklistItem();
}

void TestWorklistTake::noTableWithoutOrder()
{
    // A station that never took an item keeps the database as it was.
    QList<QList<QVariant>> rows;
    // The list of tables comes from a different catalogue for each database: PostgreSQL is asked
    // for the current schema, SQLite for its master table.
    QVERIFY(
        sql(TestHome::onPostgres()
                ? QStringLiteral("SELECT table_name FROM information_schema.tables WHERE "
                                 "table_schema=current_schema() ORDER BY table_name")
                : QStringLiteral("SELECT name FROM sqlite_master WHERE type='table' ORDER BY name"),
            {}, &rows));
    QStringList names;
    for (const auto &row : rows)
        names << row.at(0).toString();
    QVERIFY2(!names.contains(QStringLiteral("exam_order")), qPrintable(names.join(',')));
    QVERIFY2(!names.contains(QStringLiteral("exam_order_detail")), qPrintable(names.join(',')));
    QVERIFY2(!names.contains(QStringLiteral("patient_issuer")), qPrintable(names.join(',')));
    QObject receiver;
    ExamOrder order;
    // Asking has to work without the tables as well: 0 means no order, not an error, and the
    // issuers come back as an empty list and not as "no answer".
    QCOMPARE(PatientStore::order(QStringLiteral("nobody"), QStringLiteral("2026-05-04"), &receiver,
                                 &order),
             0);
    QCOMPARE(issuersOf(QStringLiteral("nobody")), QStringList());
}

// A database whose order table was made before the detail was kept: its
// orders read back with the detail empty, with or without the detail table.
void TestWorklistTake::orderKeptBeforeItsDetail()
{
    QVERIFY(sql(QStringLiteral("DROP TABLE IF EXISTS exam_order_detail")));
    // The order table with the identifiers alone, keyed by patient and day. It is made by hand
    // because saving an order through PatientStore would bring the detail table along.
    QVERIFY(sql(QStringLiteral("CREATE TABLE IF NOT EXISTS exam_order ("
                               "uuid VARCHAR(64) NOT NULL, day DATE NOT NULL,"
                               "stuid VARCHAR(64) NOT NULL, accn VARCHAR(16), rqid VARCHAR(16),"
                               "rqds TEXT, spid VARCHAR(16), PRIMARY KEY (uuid, day))")));
    const ExamOrder old = makeOrder(QStringLiteral("old-uuid"), QStringLiteral("ACC901"));
    // Written straight to the table for the same reason: at the first reading below there must be
    // no detail table at all.
    QVERIFY(
        sql(QStringLiteral("INSERT INTO exam_order (uuid,day,stuid,accn,rqid,rqds,spid) "
                           "VALUES (?,?,?,?,?,?,?)"),
            {old.uuid, old.day, old.studyInstanceUid, old.accessionNumber, old.requestedProcedureId,
             old.requestedProcedureDescription, old.scheduledProcedureStepId}));
    QObject receiver;
    ExamOrder read;
    // A value from an earlier use of the struct. The comparison expects an empty name, so order()
    // has to clear the detail fields even when it finds no detail to put there.
    read.patientName = QStringLiteral("left over");
    QCOMPARE(PatientStore::order(old.uuid, old.day, &receiver, &read), 1);
    compareOrders(read, old);

    // A later order brings the detail table; the old one still has no row.
    ExamOrder later = makeOrder(QStringLiteral("later-uuid"), QStringLiteral("ACC902"));
    later.patientName = QStringLiteral("Roth^Ida");
    QVERIFY(PatientStore::saveOrder(later, &receiver));
    read = ExamOrder();
    QCOMPARE(PatientStore::order(old.uuid, old.day, &receiver, &read), 1);
    compareOrders(read, old);
    // read is not reset here and still holds the old order, so the values of the later one have to
    // replace it completely.
    QCOMPARE(PatientStore::order(later.uuid, later.day, &receiver, &read), 1);
    compareOrders(read, later);
}

void TestWorklistTake::orderRoundTrip_data()
{
    // Each row's orders are saved one after the other for the same
    // examination; the last one is read back.
    QTest::addColumn<QList<ExamOrder>>("saved");
    ExamOrder whole = makeOrder(QStringLiteral("trip-uuid"), QStringLiteral("ACC911"));
    whole.patientName = QStringLiteral("Yamada^Tarou=山田^太郎=やまだ^たろう");
    // Quotes of both kinds, a semicolon and a comment start: put into the SQL text as it is, this
    // value would break the statement. It comes back unchanged only if it is passed as a value.
    whole.issuerOfPatientId = QStringLiteral("O'Brien's \"Hospital\"; --");
    whole.referringPhysicianName = QStringLiteral("Weiß^Hans");
    whole.scheduledProcedureStepDescription = QStringLiteral("上部消化管内視鏡");
    whole.scheduledDate = QDate(2026, 7, 1);
    whole.scheduledTime = QTime(23, 59, 58);
    // One inner list per code item, holding pairs of tag and text: 0008,0100 is the code value,
    // 0102 the coding scheme, 0103 its version and 0104 the meaning.
    whole.requestedProcedureCodes =
        DicomValue::sequenceText({{{DicomTag(0x0008, 0x0100), QStringLiteral("J-GI")},
                                   {DicomTag(0x0008, 0x0102), QStringLiteral("99ORVEX")},
                                   {DicomTag(0x0008, 0x0104), QStringLiteral("胃カメラ")}}});
    // Two items with different sets of tags. The second has a meaning but no version, so the text
    // form has to keep the borders between the items and not just the values.
    whole.scheduledProtocolCodes =
        DicomValue::sequenceText({{{DicomTag(0x0008, 0x0100), QStringLiteral("P-BX")},
                                   {DicomTag(0x0008, 0x0103), QStringLiteral("2.1")}},
                                  {{DicomTag(0x0008, 0x0100), QStringLiteral("P-CH")},
                                   {DicomTag(0x0008, 0x0104), QStringLiteral("Färbung")}}});
    const ExamOrder bare = makeOrder(QStringLiteral("trip-uuid"), QStringLiteral("ACC912"));
    ExamOrder midnight = makeOrder(QStringLiteral("trip-uuid"), QStringLiteral("ACC913"));
    midnight.patientName = QStringLiteral("Müller^Jürgen^Karl^Dr.");
    midnight.scheduledDate = QDate(1999, 12, 31);
    // 0:00 is a valid time and not the same as no time. It has to come back as midnight, while the
    // order without detail has to come back with no time at all.
    midnight.scheduledTime = QTime(0, 0);
    QTest::newRow("every value") << QList<ExamOrder>{whole};
    QTest::newRow("nothing beyond the identifiers") << QList<ExamOrder>{bare};
    QTest::newRow("midnight, nothing else scheduled") << QList<ExamOrder>{midnight};
    // The full order is saved first, then the bare one for the same patient and day. If saving
    // only ever added detail, the name and codes of the first would show up in the second.
    QTest::newRow("replaced by one without detail") << QList<ExamOrder>{whole, bare};
    QTest::newRow("replaced by another") << QList<ExamOrder>{bare, midnight, whole};
}

void TestWorklistTake::orderRoundTrip()
{
    QFETCH(QList<ExamOrder>, saved);
    QObject receiver;
    // All orders share uuid and day, so each save after the first replaces an order. Nothing is
    // cleaned up between the rows either: the single orders also replace what the row before left.
    for (const ExamOrder &order : qAsConst(saved))
        QVERIFY(PatientStore::saveOrder(order, &receiver));
    ExamOrder read;
    QCOMPARE(PatientStore::order(saved.last().uuid, saved.last().day, &receiver, &read), 1);
    compareOrders(read, saved.last());
    // Another examination of the patient has no order.
    QCOMPARE(PatientStore::order(saved.last().uuid, QStringLiteral("2026-07-02"), &receiver, &read),
             0);
}

// The birthday has two columns because an unknown one differs by place: the loaded patient has an
// empty text, while the database column holds Patient::unknownBirthdayColumn(). For a known date
// the two are equal.
void TestWorklistTake::unknownPatientAddedOnce_data()
{
    QTest::addColumn<QString>("accession");
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("last");
    QTest::addColumn<int>("gender");
    QTest::addColumn<QString>("birthday");
    QTest::addColumn<QString>("birthdayColumn");
    // What the order keeps of the item beyond its identifiers.
    QTest::addColumn<QString>("personName");
    QTest::addColumn<QString>("issuer");
    QTest::addColumn<QString>("referring");
    QTest::addColumn<QString>("description");
    QTest::addColumn<QTime>("time");
    QTest::addColumn<int>("requestedCodes");
    QTest::addColumn<int>("protocolCodes");
    // The register keeps the family and the given name, "Müller" and "Jürgen". The middle name and
    // "Dr." survive solely in the name kept with the order.
    QTest::newRow("Latin-1") << "ACC100"
                             << "P100" << QStringLiteral("Jürgen") << QStringLiteral("Müller")
                             << int(Patient::Male) << "1960-03-04"
                             << "1960-03-04" << QStringLiteral("Müller^Jürgen^Karl^Dr.")
                             << QStringLiteral("Städtisches Klinikum")
                             << QStringLiteral("Weiß^Hans")
                             << QStringLiteral("Ösophagogastroduodenoskopie") << QTime(9, 30) << 1
                             << 2;
    QTest::newRow("UTF-8") << "ACC200"
                           << "P200" << QStringLiteral("伟") << QStringLiteral("张")
                           << int(Patient::Female) << "1975-12-31"
                           << "1975-12-31" << QStringLiteral("张^伟") << QString() << QString()
                           << QStringLiteral("Upper GI endoscopy") << QTime(14, 15) << 0 << 0;
    // The name has no "^", so all of it is the last name and the first name stays empty. Missing
    // sex and birth date must become unknown, not some default value.
    QTest::newRow("nothing but the last name")
        << "ACC400"
        << "P400" << QString() << QStringLiteral("Ohnevorname") << int(Patient::UnknownGender)
        << QString() << Patient::unknownBirthdayColumn() << QStringLiteral("Ohnevorname")
        << QString() << QString() << QStringLiteral("Upper GI endoscopy") << QTime(16, 0) << 0 << 0;
}

void TestWorklistTake::unknownPatientAddedOnce()
{
    QFETCH(QString, accession);
    QFETCH(QString, id);
    const WorklistItem taken = item(accession);
    QCOMPARE(taken.accessionNumber, accession);
    const QDate day(2026, 5, 4);
    // The ID must be new to the register. This is why takenItemReachesThePacsWhole(), which takes
    // ACC100 too, has to be declared after this test.
    QVERIFY(usersWithId(id).isEmpty());
    const Outcome first = take(taken, day);
    QCOMPARE(first.kind, Outcome::Taken);
    QVERIFY(first.registered);
    const QString uuid = first.uuid;
    auto rows = usersWithId(id);
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows.at(0).at(0).toString(), uuid);
    QTEST(rows.at(0).at(2).toString(), "first");
    QTEST(rows.at(0).at(3).toString(), "last");
    QTEST(rows.at(0).at(4).toInt(), "gender");
    // Only the date part is compared, so a driver that returns the column with a time behind it
    // does not matter.
    QTEST(rows.at(0).at(5).toString().left(10), "birthdayColumn");
    // What the program reads back: unknown stays unknown.
    Patient patient;
    QObject receiver;
    QVERIFY(PatientStore::load(uuid, &receiver, &patient));
    QTEST(patient.firstName, "first");
    QTEST(patient.lastName, "last");
    QTEST(patient.gender, "gender");
    QTEST(patient.birthday, "birthday");

    // The second time the same row serves.
    const Outcome second = take(taken, day);
    QCOMPARE(second.kind, Outcome::Taken);
    QCOMPARE(second.uuid, uuid);
    QVERIFY(!second.registered);
    QCOMPARE(usersWithId(id).size(), 1);

    ExamOrder order;
    QCOMPARE(PatientStore::order(uuid, QStringLiteral("2026-05-04"), &receiver, &order), 1);
    QCOMPARE(order.studyInstanceUid, taken.studyInstanceUid);
    QCOMPARE(order.accessionNumber, accession);
    // The test server makes these texts from the accession number: for "ACC100" they are "RP100",
    // "Gastroscopy 100" and "SPS100".
    QCOMPARE(order.requestedProcedureId, QStringLiteral("RP") + accession.mid(3));
    QCOMPARE(order.requestedProcedureDescription,
             QStringLiteral("Gastroscopy ") + accession.mid(3));
    QCOMPARE(order.scheduledProcedureStepId, QStringLiteral("SPS") + accession.mid(3));
    // The name whole as the worklist wrote it, not the form the register keeps.
    QTEST(order.patientName, "personName");
    QTEST(order.issuerOfPatientId, "issuer");
    QTEST(order.referringPhysicianName, "referring");
    QTEST(order.scheduledProcedureStepDescription, "description");
    QCOMPARE(order.scheduledDate, day);
    QTEST(order.scheduledTime, "time");
    // The code items as the query decoded them (checked value by value in
    // the worklist's own test).
    QCOMPARE(order.requestedProcedureCodes, taken.requestedProcedureCodes);
    QCOMPARE(order.scheduledProtocolCodes, taken.scheduledProtocolCodes);
    // QTEST wants the value to have exactly the column's type, hence the cast to int.
    QTEST(int(DicomValue::sequenceItems(order.requestedProcedureCodes).size()), "requestedCodes");
    QTEST(int(DicomValue::sequenceItems(order.scheduledProtocolCodes).size()), "protocolCodes");
    // An order belongs to a patient and a day: the following day has none, though the patient is
    // the same.
    QCOMPARE(PatientStore::order(uuid, QStringLiteral("2026-05-05"), &receiver, &order), 0);
}

// The item names no issuer, so ID and name are enough to be sure of the patient. The test checks
// that no second row is made and that the order is filed under the row that was typed in.
void TestWorklistTake::knownPatientReused()
{
    // A patient typed in by hand earlier, with the RIS's ID and name.
    QVERIFY(!PatientsTestKit::insertUser(QStringLiteral("known-uuid"), QStringLiteral("P300"),
                                         QStringLiteral("Ann"), QStringLiteral("Lee"), 1,
                                         QStringLiteral("1980-02-03"))
                 .isEmpty());
    const Outcome outcome = take(item(QStringLiteral("ACC300")), QDate(2026, 5, 4));
    QCOMPARE(outcome.kind, Outcome::Taken);
    QCOMPARE(outcome.uuid, QStringLiteral("known-uuid"));
    QVERIFY(!outcome.registered);
    QCOMPARE(usersWithId(QStringLiteral("P300")).size(), 1);
    QCOMPARE(accessionOfOrder(QStringLiteral("known-uuid"), QDate(2026, 5, 4)),
             QStringLiteral("ACC300"));
}

void TestWorklistTake::matching_data()
{
    // Each row's patients have an ID of their own: "uuid|last|first|issuers".
    QTest::addColumn<QString>("id");
    QTest::addColumn<QStringList>("stored");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("issuer");
    QTest::addColumn<int>("kind");
    // Taken: the uuid the order is filed under ("new": a patient registered).
    QTest::addColumn<QString>("takenUuid");
    // How many of the candidates fit the item; compared in the rows that end in a choice. Two
    // people of the same name give 2, while a different name or an issuer that is not confirmed
    // gives 0.
    QTest::addColumn<int>("matching");
    const int taken = Outcome::Taken;
    const int choose = Outcome::Choose;
    // Spaces around the stored name and the letter case are ignored, also for letters outside
    // ASCII: " müller " and "JÜRGEN" match "Müller^Jürgen".
    QTest::newRow("name in other letter case, with spaces")
        << "M01" << QStringList{"m01-a| müller |JÜRGEN|"} << QStringLiteral("Müller^Jürgen") << ""
        << taken << "m01-a" << 1;
    QTest::newRow("middle name, prefix and suffix not compared")
        << "M02" << QStringList{"m02-a|Lee|Ann|"} << "Lee^Ann^Marie^Dr.^PhD"
        << "" << taken << "m02-a" << 1;
    QTest::newRow("the second of two with the ID")
        << "M03" << QStringList{"m03-a|Lee|Anna|", "m03-b|Lee|Ann|"} << "Lee^Ann"
        << "" << taken << "m03-b" << 1;
    QTest::newRow("another given name") << "M04" << QStringList{"m04-a|Lee|Anna|"} << "Lee^Ann"
                                        << "" << choose << "" << 0;
    QTest::newRow("another last name") << "M05" << QStringList{"m05-a|Li|Ann|"} << "Lee^Ann"
                                       << "" << choose << "" << 0;
    // Here the doubt comes from too many matches instead of none: both stored patients fit, so the
    // user has to decide between them.
    QTest::newRow("two with the name")
        << "M06" << QStringList{"m06-a|Lee|Ann|", "m06-b|lee|ann|"} << "Lee^Ann"
        << "" << choose << "" << 2;
    QTest::newRow("the issuer noted") << "M07" << QStringList{"m07-a|Lee|Ann|HOSP-A"} << "Lee^Ann"
                                      << "HOSP-A" << taken << "m07-a" << 1;
    QTest::newRow("the issuer among others")
        << "M08" << QStringList{"m08-a|Lee|Ann|HOSP-B,HOSP-A"} << "Lee^Ann"
        << "HOSP-A" << taken << "m08-a" << 1;
    // ID and name fit, but the ID was given out by another hospital. The same number can mean
    // another person there, so the patient is not taken without asking.
    QTest::newRow("another issuer noted")
        << "M09" << QStringList{"m09-a|Lee|Ann|HOSP-B"} << "Lee^Ann"
        << "HOSP-A" << choose << "" << 0;
    // A patient without any issuer is treated with the same care: the item names one, the register
    // cannot confirm it, and so there are no sure matches.
    QTest::newRow("no issuer noted") << "M10" << QStringList{"m10-a|Lee|Ann|"} << "Lee^Ann"
                                     << "HOSP-A" << choose << "" << 0;
    // On ID and name alone this would be a choice between two, as in M06. The issuer leaves just
    // m11-b.
    QTest::newRow("the issuer tells two of the name apart")
        << "M11" << QStringList{"m11-a|Lee|Ann|HOSP-B", "m11-b|Lee|Ann|HOSP-A"} << "Lee^Ann"
        << "HOSP-A" << taken << "m11-b" << 1;
    // The other way round there is no doubt: an item that names no issuer does not conflict with
    // the one noted for the patient.
    QTest::newRow("an item without issuer")
        << "M12" << QStringList{"m12-a|Lee|Ann|HOSP-B"} << "Lee^Ann"
        << "" << taken << "m12-a" << 1;
    QTest::newRow("nobody with the ID") << "M13" << QStringList{} << "Lee^Ann"
                                        << "HOSP-A" << taken << "new" << 0;
}

void TestWorklistTake::matching()
{
    QFETCH(QString, id);
    QFETCH(QStringList, stored);
    QFETCH(QString, name);
    QFETCH(QString, issuer);
    QFETCH(int, kind);
    QFETCH(QString, takenUuid);
    QFETCH(int, matching);
    QStringList storedUuids;
    for (const QString &entry : qAsConst(stored)) {
        // Takes an entry apart: "m07-a|Lee|Ann|HOSP-A" gives uuid, last name, first name and
        // issuers. insertUser() wants the first name ahead of the last, hence 2 before 1.
        const QStringList f = entry.split(QLatin1Char('|'));
        QVERIFY(!PatientsTestKit::insertUser(f.at(0), id, f.at(2), f.at(1), 1,
                                             QStringLiteral("1970-01-02"))
                     .isEmpty());
        // Skipping empty parts matters for entries that end in "|": they get no issuer at all,
        // instead of an empty one being noted.
        for (const QString &noted : f.at(3).split(QLatin1Char(','), Qt::SkipEmptyParts))
            QVERIFY(noteIssuer(f.at(0), noted));
        storedUuids << f.at(0);
    }
    const QDate day(2026, 6, 1);
    // "M01" gives "ACC901". The orders are looked up by uuid and day, so this number has to be
    // recognisable but need not be unique in the database.
    const WorklistItem item = makeItem(id, name, issuer, QStringLiteral("ACC9") + id.mid(1));
    const Outcome outcome = take(item, day);
    QCOMPARE(int(outcome.kind), kind);
    if (kind == Outcome::Choose) {
        // Every patient with the ID is a candidate; nothing is stored.
        QStringList candidates;
        for (const Patient &patient : outcome.candidates)
            candidates << patient.uuid;
        // The order counts too: the candidates are expected by ascending uuid, the way the rows
        // list them.
        QCOMPARE(candidates, storedUuids);
        QCOMPARE(outcome.matching, matching);
        QCOMPARE(uuidsWithId(id), storedUuids);
        for (const QString &uuid : qAsConst(storedUuids))
            QCOMPARE(accessionOfOrder(uuid, day), QStringLiteral("none"));
        return;
    }
    // "new" stands for a uuid that cannot be known beforehand. Such a row is checked by the
    // patient being registered, by his uuid not being one of the stored ones, and by his being the
    // only one with the ID.
    QCOMPARE(outcome.registered, takenUuid == QLatin1String("new"));
    if (outcome.registered) {
        QVERIFY(!storedUuids.contains(outcome.uuid));
        QCOMPARE(uuidsWithId(id), QStringList{outcome.uuid});
        // Registering a patient also notes the item's issuer for him, so that a later item with
        // the same issuer finds him without asking.
        QCOMPARE(issuersOf(outcome.uuid), issuer.isEmpty() ? QStringList() : QStringList{issuer});
    } else {
        QCOMPARE(outcome.uuid, takenUuid);
        QCOMPARE(uuidsWithId(id), storedUuids);
    }
    QCOMPARE(accessionOfOrder(outcome.uuid, day), item.accessionNumber);
    // The order must not be filed under anybody else with the same ID.
    for (const QString &uuid : qAsConst(storedUuids)) {
        if (uuid != outcome.uuid)
            QCOMPARE(accessionOfOrder(uuid, day), QStringLiteral("none"));
    }
}

void TestWorklistTake::chosenCandidateKeepsTheIssuer()
{
    // Registered by hand: no issuer noted, so the item's patient is not sure.
    QVERIFY(!PatientsTestKit::insertUser(QStringLiteral("c01-a"), QStringLiteral("C01"),
                                         QStringLiteral("Eva"), QStringLiteral("Lang"), 1,
                                         QStringLiteral("1970-01-02"))
                 .isEmpty());
    const QDate day(2026, 6, 2);
    const WorklistItem item = makeItem(QStringLiteral("C01"), QStringLiteral("Lang^Eva"),
                                       QStringLiteral("HOSP-A"), QStringLiteral("ACC801"));
    const Outcome first = take(item, day);
    // ID and name fit; the missing issuer alone leads to the question here.
    QCOMPARE(first.kind, Outcome::Choose);
    QCOMPARE(first.candidates.size(), 1);
    // Stands for the user picking the candidate. takeFor() files the order under him and notes the
    // item's issuer, which the checks below and the second take rely on.
    const Outcome chosen = waitFor([&](QObject *receiver, WorklistTake::Done done) {
        WorklistTake::takeFor(item, first.candidates.first(), day, receiver, done);
    });
    QCOMPARE(chosen.kind, Outcome::Taken);
    QCOMPARE(chosen.uuid, QStringLiteral("c01-a"));
    QVERIFY(!chosen.registered);
    QCOMPARE(issuersOf(QStringLiteral("c01-a")), QStringList{"HOSP-A"});
    QCOMPARE(accessionOfOrder(QStringLiteral("c01-a"), day), QStringLiteral("ACC801"));
    // From now on he is the item's patient without asking.
    const Outcome again = take(item, day.addDays(1));
    // The same item gave a choice the first time. The difference is the issuer noted in between,
    // now found together with the name.
    QCOMPARE(again.kind, Outcome::Taken);
    QCOMPARE(again.uuid, QStringLiteral("c01-a"));
    QCOMPARE(uuidsWithId(QStringLiteral("C01")), QStringList{"c01-a"});
}

void TestWorklistTake::newPatientBesideTheCandidates()
{
    QVERIFY(!PatientsTestKit::insertUser(QStringLiteral("c02-a"), QStringLiteral("C02"),
                                         QStringLiteral("Otto"), QStringLiteral("Krause"), 0,
                                         QStringLiteral("1950-01-02"))
                 .isEmpty());
    const QDate day(2026, 6, 3);
    const WorklistItem item = makeItem(QStringLiteral("C02"), QStringLiteral("Brandt^Otto"),
                                       QStringLiteral("HOSP-B"), QStringLiteral("ACC802"));
    // The last names differ, Krause and Brandt, so the shared ID is not enough. takeAsNew() then
    // stands for the user saying that none of the candidates is meant.
    QCOMPARE(take(item, day).kind, Outcome::Choose);
    const Outcome added = waitFor([&](QObject *receiver, WorklistTake::Done done) {
        WorklistTake::takeAsNew(item, day, receiver, done);
    });
    QCOMPARE(added.kind, Outcome::Taken);
    QVERIFY(added.registered);
    QVERIFY(added.uuid != QLatin1String("c02-a"));
    const QStringList uuids = uuidsWithId(QStringLiteral("C02"));
    // Two people may share an ID: the new patient is added beside the old one, whose issuers and
    // orders stay untouched.
    QCOMPARE(uuids.size(), 2);
    QVERIFY(uuids.contains(added.uuid));
    QCOMPARE(issuersOf(added.uuid), QStringList{"HOSP-B"});
    QCOMPARE(issuersOf(QStringLiteral("c02-a")), QStringList());
    QCOMPARE(accessionOfOrder(added.uuid, day), QStringLiteral("ACC802"));
    QCOMPARE(accessionOfOrder(QStringLiteral("c02-a"), day), QStringLiteral("none"));
    // The new one is the item's patient from now on.
    const Outcome again = take(item, day.addDays(1));
    QCOMPARE(again.kind, Outcome::Taken);
    // Of the two with this ID the name and the noted issuer now point to the added one, so the
    // next item is taken without a question.
    QCOMPARE(again.uuid, added.uuid);
}

void TestWorklistTake::failureToldInTheUsersLanguage()
{
    QVERIFY(PatientsTestKit::refusePatients(true));
    // Runs on every way out, also when a check fails and returns early. Otherwise the database
    // would go on refusing patients and the tests that follow could not register any.
    auto allow = qScopeGuard([] { PatientsTestKit::refusePatients(false); });
    MarkingTranslator translator;
    QVERIFY(QCoreApplication::installTranslator(&translator));
    // Declared after translator, so it runs before the translator is destroyed and Qt is not left
    // with a pointer to it.
    auto uninstall =
        qScopeGuard([&translator] { QCoreApplication::removeTranslator(&translator); });
    // Has to start before the take, or the driver's message would be missed.
    LogCapture log;
    const WorklistItem item = makeItem(QStringLiteral("F01"), QStringLiteral("Roth^Ida"), QString(),
                                       QStringLiteral("ACC803"));
    const Outcome outcome = take(item, QDate(2026, 6, 4));
    QCOMPARE(outcome.kind, Outcome::Failed);
    // The mark "[xx] " proves that the message went through the translation; the plain source text
    // would not pass.
    QCOMPARE(outcome.message,
             QStringLiteral("[xx] The patient could not be stored in the patient database."));
    // The refused patient must not leave a row behind.
    QVERIFY(uuidsWithId(QStringLiteral("F01")).isEmpty());
    // The driver's words are for the log.
    const QStringList lines = log.lines();
    // The reason has to be somewhere for support: the database's own words are looked for in the
    // log, and the last check makes sure that they are not in the message.
    QVERIFY2(lines.filter(QStringLiteral("patients are refused")).size() >= 1,
             qPrintable(lines.join('\n')));
    QVERIFY(!outcome.message.contains(QStringLiteral("refused")));
}

void TestWorklistTake::takenItemReachesThePacsWhole_data()
{
    QTest::addColumn<QString>("accession");
    QTest::newRow("components, issuer, physician, codes") << QStringLiteral("ACC100");
    QTest::newRow("ideographic and phonetic groups") << QStringLiteral("ACC500");
}

// An item taken from wlmscpfs, a photo of its examination sent to storescp:
// the object carries the item's name, issuer, referring physician, step
// description and code sequences exactly as the worklist gave them, in the
// ordered study, beginning at the scheduled start.
void TestWorklistTake::takenItemReachesThePacsWhole()
{
    QFETCH(QString, accession);
    const WorklistItem taken = item(accession);
    QCOMPARE(taken.accessionNumber, accession);
    const QDate day(2026, 5, 4);
    // ACC100 was already taken by an earlier test, so its patient is found again, while ACC500 is
    // registered here. Both have to end as Taken, and registered is left unchecked.
    const Outcome outcome = take(taken, day);
    QCOMPARE(outcome.kind, Outcome::Taken);

    Examination examination;
    QObject receiver;
    QVERIFY(PatientStore::load(outcome.uuid, &receiver, &examination.patient));
    examination.day = day;
    // The order is read back from the database rather than built from the item, so what is sent
    // has passed through the store. A field lost there shows up in the comparisons below.
    QCOMPARE(PatientStore::order(outcome.uuid, QStringLiteral("2026-05-04"), &receiver,
                                 &examination.order),
             1);
    const QString photo = dir_.filePath(accession + ".jpg");
    QVERIFY(makeImage(photo));
    Record record;
    record.uuid = outcome.uuid;
    // Deliberately not the scheduled time: the items start at 9:30 and 17:00. The check of the
    // study time can thus tell the scheduled start from the time of the photo.
    record.time = QStringLiteral("2026-05-04 10:15:00.000");
    record.file = photo;
    // There is one record and one examination, so the first set of attributes belongs to the
    // photo. value(0) below gives an empty set instead of failing if none came back.
    const QList<DicomAttributes> attributes = DicomStudy::recordAttributes(
        examination.dicomPatient(day), Examination::dicomRecords({record}),
        examination.dicomExaminations({record}, {day}, &receiver));

    QTemporaryDir store;
    QVERIFY(store.isValid());
    const quint16 port = freePort();
    Peer storescp;
    QVERIFY(storescp.start(QStringLiteral("storescp"),
                           {"-aet", "PACS", "-od", store.path(), QString::number(port)}, port));
    const PacsEndpoint pacs{QStringLiteral("127.0.0.1"), port, QStringLiteral("PACS"),
                            QStringLiteral("ORVEX")};
    const StoreResult sent = ZDicom::sendImage(pacs, photo, attributes.value(0));
    QVERIFY2(sent.ok, qPrintable(sent.error));
    // Stopped before the directory is read, so that nothing is still being received while the
    // files are counted.
    storescp.stop();
    const QStringList files = QDir(store.path()).entryList(QDir::Files);
    QCOMPARE(files.size(), 1);
    const QString object = store.filePath(files.first());

    // personName is the name as the worklist wrote it, with all components and groups, not the
    // shorter form the register works with.
    QCOMPARE(dumpValue(object, "0010,0010"), taken.personName);
    QCOMPARE(dumpValue(object, "0010,0020"), taken.patientId);
    QCOMPARE(dumpValue(object, "0010,0021"), taken.issuerOfPatientId);
    QCOMPARE(dumpValue(object, "0008,0090"), taken.referringPhysicianName);
    QCOMPARE(dumpValue(object, "0020,000d"), taken.studyInstanceUid);
    QCOMPARE(dumpValue(object, "0008,0050"), taken.accessionNumber);
    QCOMPARE(dumpValue(object, "0008,1030"), taken.requestedProcedureDescription);
    // The scheduled description is expected in two places: as that of the scheduled step,
    // 0040,0007, and as that of the performed step, 0040,0254.
    QCOMPARE(dumpValue(object, "0040,0007"), taken.scheduledProcedureStepDescription);
    QCOMPARE(dumpValue(object, "0040,0254"), taken.scheduledProcedureStepDescription);
    QCOMPARE(dumpValue(object, "0008,0020"), taken.scheduledDate.toString("yyyyMMdd"));
    // Written with milliseconds: 9:30 has to appear as "093000.000".
    QCOMPARE(dumpValue(object, "0008,0030"), taken.scheduledTime.toString("hhmmss.zzz"));
    // Each code list has two places as well. The requested codes are both the codes of the study's
    // procedure and those of the request; the protocol codes below are both the performed and the
    // scheduled protocol.
    QCOMPARE(dumpSequence(object, "0008,1032"), taken.requestedProcedureCodes);
    QCOMPARE(dumpSequence(object, "0032,1064"), taken.requestedProcedureCodes);
    QCOMPARE(dumpSequence(object, "0040,0260"), taken.scheduledProtocolCodes);
    QCOMPARE(dumpSequence(object, "0040,0008"), taken.scheduledProtocolCodes);
    // Two empty sequences would compare equal, so this makes sure that codes were really compared.
    // The protocol codes are left out because the item ACC500 has none.
    QVERIFY(!taken.requestedProcedureCodes.isEmpty());
    // Beyond the single values, the whole object is held against two outside readers: dciodvfy
    // checks it against the standard, and pydicom has to be able to read it.
    const QStringList errors = dciodvfyErrors(object);
    QVERIFY2(errors.isEmpty(), qPrintable(errors.join('\n')));
    QVERIFY2(readsWithPydicom(object), qPrintable(object));
}

ORVEX_TEST_GUILESS_MAIN(TestWorklistTake)
#include "tst_worklisttake.moc"
