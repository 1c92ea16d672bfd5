// The patient store against a real SQLite file: what one call writes, the
// next one reads back, hostile text stays text, and the record statements
// select and remove exactly the rows they name.

#include "patients/database.h"
#include "patients/dbwait.h"
#include "patients/patientstore.h"
#include "tests/patients/patientsdbkit.h"
#include "tests/support/pgserver.h"
#include "tests/support/testhome.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>

#include <algorithm>

namespace {

using PatientsTestKit::sql;

// Each call makes a new uuid, so two patients with equal fields are still two rows. Country, area,
// street and remark stay unset; a test that needs them sets them itself. The tests use gender 0
// for male and 1 for female.
Patient makePatient(const QString &id, const QString &first, const QString &last, int gender,
                    const QString &birthday)
{
    Patient p;
    p.uuid = PatientStore::newUuid();
    p.idNumber = id;
    p.firstName = first;
    p.lastName = last;
    p.gender = gender;
    p.birthday = birthday;
    return p;
}

// Adds through the store and waits for its callback.
bool addAndWait(const Patient &patient, QString *error = nullptr)
{
    QObject receiver;
    // -1 means that no answer has come yet; the callback turns it into 1 or 0. The callback writes
    // to locals of this function, so the wait has to come before the return.
    int state = -1;
    PatientStore::add(patient, &receiver, [&state, error](bool ok, const QString &reason) {
        if (error)
            *error = reason;
        state = ok ? 1 : 0;
    });
    return DbWait::until(state, &receiver) == 1;
}

// Returns whatever the callback delivered, also after a failure. An empty list alone therefore
// does not tell "no match" from "search failed"; a caller who cares passes okOut.
QList<PatientSummary> searchAndWait(const PatientFilter &filter, bool *okOut = nullptr)
{
    QObject receiver;
    int state = -1;
    QList<PatientSummary> found;
    PatientStore::search(filter, &receiver, [&](bool ok, const QList<PatientSummary> &patients) {
        found = patients;
        state = ok ? 1 : 0;
    });
    const bool ok = DbWait::until(state, &receiver) == 1;
    if (okOut)
        *okOut = ok;
    return found;
}

QStringList ids(const QList<PatientSummary> &patients)
{
    QStringList out;
    for (const PatientSummary &s : patients)
        out << s.patient.idNumber;
    // The store lists patients by uuid, and the uuids are new in every run. Sorting by ID number
    // gives an order that the expected lists can be written in.
    std::sort(out.begin(), out.end());
    return out;
}

// A failing QCOMPARE leaves only this function: the test counts as failed, but the caller goes on
// with its next line.
void compare(const Patient &a, const Patient &b)
{
    QCOMPARE(a.uuid, b.uuid);
    QCOMPARE(a.idNumber, b.idNumber);
    QCOMPARE(a.firstName, b.firstName);
    QCOMPARE(a.lastName, b.lastName);
    QCOMPARE(a.gender, b.gender);
    QCOMPARE(a.birthday, b.birthday);
    QCOMPARE(a.country, b.country);
    QCOMPARE(a.area, b.area);
    QCOMPARE(a.street, b.street);
    QCOMPARE(a.remark, b.remark);
}

// What a search must list, by the plain statement: every patient joined with
// every record, ordered by uuid and newest record first, and the first row of
// each patient kept.
QList<PatientSummary> joinOfEveryRecord(const PatientFilter &filter)
{
    // The left join keeps patients without records. They come as one row whose time is null, which
    // reads as an empty string below.
    QString statement = QStringLiteral("SELECT u.uuid,u.idno,u.fnam,u.lnam,u.gend,u.bday,r.dttm,"
                                       "u.rmrk FROM user u LEFT JOIN recd r ON r.uuid=u.uuid");
    // The values are bound by position, so each condition must add its values in the same step and
    // order as its question marks. The name condition has two marks and adds its pattern twice.
    QList<QVariant> values;
    QStringList where;
    // The same matches in the server's words: its LIKE minds the case of
    // letters and takes "\\" as an escape, and its times are no text.
    const bool server = TestHome::onPostgres();
    // SQLite's LIKE already ignores the case of ASCII letters and has no escape character by
    // default, so the plain form does there. In both forms "%" and "_" inside a filter still act
    // as wildcards.
    const QString like = server ? QStringLiteral(" ILIKE ? ESCAPE ''") : QStringLiteral(" LIKE ?");
    if (!filter.name.isEmpty()) {
        where << "(u.fnam" + like + " or u.lnam" + like + ")";
        values << "%" + filter.name + "%"
               << "%" + filter.name + "%";
    }
    if (!filter.idNumber.isEmpty()) {
        where << "u.idno" + like;
        values << "%" + filter.idNumber + "%";
    }
    // Any other number, such as the -1 in the data rows, means that gender does not matter.
    if (filter.gender == 0 || filter.gender == 1) {
        where << QStringLiteral("u.gend = ?");
        values << filter.gender;
    }
    if (!filter.birthday.isEmpty()) {
        where << QStringLiteral("u.bday = ?");
        values << filter.birthday;
    }
    // The day is matched as the start of the time: "2024-05-02%" takes "2024-05-02 08:00:00.000".
    // A null time matches nothing, so patients without records drop out despite the left join, and
    // the time listed is the newest of that day, not of all records.
    if (!filter.recordDay.isEmpty()) {
        where << (server ? QStringLiteral("to_char(r.dttm,'YYYY-MM-DD HH24:MI:SS.MS') LIKE ?")
                         : QStringLiteral("r.dttm LIKE ?"));
        values << filter.recordDay + "%";
    }
    if (!where.isEmpty())
        statement += " WHERE " + where.join(" AND ");
    statement += QStringLiteral(" ORDER BY u.uuid ASC,r.dttm DESC");
    QList<QList<QVariant>> rows;
    if (!sql(statement, values, &rows))
        return {};
    QList<PatientSummary> out;
    for (const QList<QVariant> &row : rows) {
        // The order by uuid puts the rows of one patient next to each other, so a look at the last
        // one kept is enough. Rows A 07-01, A 06-14 and B give A with 07-01, then B.
        if (!out.isEmpty() && out.constLast().patient.uuid == row.value(0).toString())
            continue;
        PatientSummary s;
        s.patient.uuid = row.value(0).toString();
        s.patient.idNumber = row.value(1).toString();
        s.patient.firstName = row.value(2).toString();
        s.patient.lastName = row.value(3).toString();
        s.patient.gender = row.value(4).toInt();
        s.patient.birthday = row.value(5).toString();
        s.lastRecordTime = row.value(6).toString();
        s.patient.remark = row.value(7).toString();
        out << s;
    }
    return out;
}

// One line per patient with everything the list shows of him.
QStringList lines(const QList<PatientSummary> &patients)
{
    // Country, area and street are not included because the join above does not select them. One
    // string per patient lets a failed comparison show the first patient that differs.
    QStringList out;
    for (const PatientSummary &s : patients)
        out << QStringList{s.patient.uuid,
                           s.patient.idNumber,
                           s.patient.firstName,
                           s.patient.lastName,
                           QString::number(s.patient.gender),
                           s.patient.birthday,
                           s.lastRecordTime,
                           s.patient.remark}
                   .join('|');
    return out;
}

// Waits for one of the store's list-reading calls.
template <typename Result, typename Call> Result waitFor(Call call)
{
    // Result has to be named by the caller, as it cannot be deduced from the call. A failed search
    // gives only a warning and whatever the callback passed on, so the caller's comparison has to
    // catch it.
    QObject receiver;
    int state = -1;
    Result result;
    call(&receiver, [&](bool ok, const Result &got) {
        result = got;
        state = ok ? 1 : 0;
    });
    if (DbWait::until(state, &receiver) != 1)
        qWarning("a search failed");
    return result;
}

} // namespace

// Lets a filter travel through QVariant as a test data column. The macro has to stand outside any
// namespace and before the first use of the type in addColumn() or QFETCH().
Q_DECLARE_METATYPE(PatientFilter)

class TestPatientStore : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    // Runs before each test and also before each data row, so a row never sees patients or records
    // left by the one before it.
    void init();
    void addLoadSaveRoundTrip();
    void optionalFieldsLeftNullOnAdd();
    void loadOfUnknownPatientFails();
    void search_data();
    void search();
    void searchGivesNewestRecordOncePerPatient();
    void searchAgreesWithJoinOfEveryRecord_data();
    void searchAgreesWithJoinOfEveryRecord();
    void records_data();
    void records();
    void removeTakesRecordsThenPatient();
    void removeKeepsPatientWhenRecordsCannotGo();
    void deleteRecordByFile();
    void pendingRecordsOfAnEarlierRunAreWrittenOnce();
    void pendingRecordsWaitForAServerAwayAtStart();
    void failuresCarryTheDriverText();

private:
    // Two stored patients without records, fresh for every test.
    Patient anne_;
    Patient bob_;
};

void TestPatientStore::initTestCase()
{
    QVERIFY(Database::instance());
    // Shows that the record table can be read before a test depends on it; if this fails, none of
    // the tests run.
    QVERIFY(sql(QStringLiteral("SELECT count(*) FROM recd")));
}

void TestPatientStore::init()
{
    QVERIFY(sql(QStringLiteral("DELETE FROM recd")));
    QVERIFY(sql(QStringLiteral("DELETE FROM user")));
    // The two are alike on purpose: both last names contain "Smith" and both ID numbers start with
    // "100", so a filter has to tell them apart by the other fields.
    anne_ = makePatient("1001", "Anne", "Smith", 1, "1980-01-02");
    bob_ = makePatient("1002", "Bob", "Smithers", 0, "1975-07-08");
    QVERIFY(addAndWait(anne_));
    QVERIFY(addAndWait(bob_));
}

void TestPatientStore::addLoadSaveRoundTrip()
{
    // Quotes, SQL and LIKE wildcards are stored as the text they are.
    Patient p = makePatient(QStringLiteral("1'; DROP TABLE user; --"), QStringLiteral("Jürgen"),
                            QStringLiteral("O'Brien"), 1, QStringLiteral("1970-03-04"));
    p.country = QStringLiteral("中国");
    p.area = QStringLiteral("100%_area");
    p.street = QStringLiteral("Street \"1\"");
    p.remark = QStringLiteral("line one\nline two");
    QVERIFY(addAndWait(p));

    QObject receiver;
    Patient loaded;
    QVERIFY(PatientStore::load(p.uuid, &receiver, &loaded));
    compare(loaded, p);

    // Saving writes every field, emptied ones included.
    Patient changed = p;
    changed.idNumber = QStringLiteral("2002");
    changed.firstName = QStringLiteral("Anne");
    changed.lastName = QStringLiteral("Smith");
    changed.gender = 0;
    changed.birthday = QStringLiteral("1980-12-31");
    changed.country.clear();
    changed.area = QStringLiteral("Area");
    changed.street.clear();
    changed.remark.clear();
    QVERIFY(PatientStore::save(changed, &receiver));
    QVERIFY(PatientStore::load(p.uuid, &receiver, &loaded));
    // A null and an empty QString compare equal, so this accepts either form for the emptied
    // fields. That an add leaves null in the table is checked by a test of its own.
    compare(loaded, changed);

    QList<QList<QVariant>> rows;
    QVERIFY(sql(QStringLiteral("SELECT count(*) FROM user"), {}, &rows));
    // The two patients of init() and this one. The count shows that the SQL in the ID number was
    // not executed and that save() changed the row instead of adding a second one.
    QCOMPARE(rows.value(0).value(0).toInt(), 3);
}

void TestPatientStore::optionalFieldsLeftNullOnAdd()
{
    const Patient p = makePatient(QStringLiteral("7"), QStringLiteral("A"), QStringLiteral("B"), 0,
                                  QStringLiteral("2000-01-01"));
    QVERIFY(addAndWait(p));
    QList<QList<QVariant>> rows;
    // Asks the table itself, because a loaded patient would not show whether null or an empty text
    // was stored. toInt() gives 1 for an integer 1 as well as for a boolean true, so the check
    // holds for either kind of answer.
    QVERIFY(sql(QStringLiteral("SELECT ctry IS NULL, area IS NULL, strt IS NULL, rmrk IS NULL "
                               "FROM user WHERE uuid=?"),
                {p.uuid}, &rows));
    QCOMPARE(rows.size(), 1);
    for (const QVariant &isNull : rows.at(0))
        QCOMPARE(isNull.toInt(), 1);
}

void TestPatientStore::loadOfUnknownPatientFails()
{
    QVERIFY(addAndWait(makePatient(QStringLiteral("1"), QStringLiteral("A"), QStringLiteral("B"), 0,
                                   QStringLiteral("2000-01-01"))));
    // Filled beforehand to show that a failed load() leaves the caller's patient as it was.
    Patient untouched;
    untouched.idNumber = QStringLiteral("kept");
    QObject receiver;
    // Has to be set up before the call that logs. It is also a check: the test fails if the
    // message does not come.
    QTest::ignoreMessage(QtDebugMsg, QRegularExpression(QStringLiteral("^query failed, count: 0")));
    // A uuid that would match every row if it were glued into the statement.
    QVERIFY(!PatientStore::load(QStringLiteral("x' OR '1'='1"), &receiver, &untouched));
    QCOMPARE(untouched.idNumber, QStringLiteral("kept"));
}

void TestPatientStore::search_data()
{
    QTest::addColumn<PatientFilter>("filter");
    QTest::addColumn<QStringList>("expected");

    // An empty text or a gender of -1 leaves that field out of the search, so each row below names
    // only the fields it is about.
    auto filter = [](QString name, QString id, int gender, QString birthday, QString day) {
        PatientFilter f;
        f.name = name;
        f.idNumber = id;
        f.gender = gender;
        f.birthday = birthday;
        f.recordDay = day;
        return f;
    };
    const QString none;
    QTest::newRow("everyone") << filter(none, none, -1, none, none)
                              << QStringList{"1001", "1002", "2001"};
    QTest::newRow("first name part") << filter("nn", none, -1, none, none) << QStringList{"1001"};
    QTest::newRow("last name part")
        << filter("mit", none, -1, none, none) << QStringList{"1001", "1002"};
    QTest::newRow("id part") << filter(none, "00", -1, none, none)
                             << QStringList{"1001", "1002", "2001"};
    // "01" is in 1001 and 2001 but not in 1002, whereas the "00" of the row above is in all three.
    QTest::newRow("id part narrow")
        << filter(none, "01", -1, none, none) << QStringList{"1001", "2001"};
    QTest::newRow("male") << filter(none, none, 0, none, none) << QStringList{"1002"};
    QTest::newRow("female") << filter(none, none, 1, none, none) << QStringList{"1001", "2001"};
    QTest::newRow("birthday") << filter(none, none, -1, "1990-05-06", none) << QStringList{"2001"};
    QTest::newRow("record day") << filter(none, none, -1, none, "2024-06-14")
                                << QStringList{"1001", "1002"};
    // Name and ID part fit both 1001 and 1002, and both have a record on that day. Gender and
    // birthday leave only 1001, so the conditions must be joined by "and".
    QTest::newRow("all filters") << filter("Smith", "100", 1, "1980-01-02", "2024-06-14")
                                 << QStringList{"1001"};
    QTest::newRow("quote in name") << filter("O'", none, -1, none, none) << QStringList{"2001"};
    QTest::newRow("nothing") << filter("zzz", none, -1, none, none) << QStringList{};
}

void TestPatientStore::search()
{
    QFETCH(PatientFilter, filter);
    QFETCH(QStringList, expected);

    const Patient &anne = anne_;
    const Patient &bob = bob_;
    // The third patient of the expected lists. She alone has her record on the 15th, which keeps
    // her out of the "record day" row.
    const Patient cleo = makePatient("2001", "Cleo", "O'Hara", 1, "1990-05-06");
    QVERIFY(addAndWait(cleo));
    QObject receiver;
    QVERIFY(PatientStore::addRecord({anne.uuid, "2024-06-14 09:00:00.000", "/r/a.png"}, &receiver));
    QVERIFY(PatientStore::addRecord({bob.uuid, "2024-06-14 10:00:00.000", "/r/b.mp4"}, &receiver));
    QVERIFY(PatientStore::addRecord({cleo.uuid, "2024-06-15 10:00:00.000", "/r/c.png"}, &receiver));

    // Checked along with the list, since an empty list is also what a failed search could give,
    // and the row "nothing" expects one.
    bool ok = false;
    QCOMPARE(ids(searchAndWait(filter, &ok)), expected);
    QVERIFY(ok);
}

void TestPatientStore::searchGivesNewestRecordOncePerPatient()
{
    const Patient &anne = anne_;
    const Patient &bob = bob_;
    QObject receiver;
    // The newest time is added second, so taking either the first or the last record added would
    // give a wrong answer.
    for (const char *time :
         {"2024-06-14 09:00:00.000", "2024-07-01 08:00:00.000", "2024-06-20 12:00:00.000"})
        QVERIFY(PatientStore::addRecord({anne.uuid, time, "/r/a.png"}, &receiver));

    const QList<PatientSummary> found = searchAndWait(PatientFilter());
    // A plain join would give four rows here, three for Anne and one for Bob.
    QCOMPARE(found.size(), 2);
    for (const PatientSummary &s : found) {
        if (s.patient.uuid == anne.uuid) {
            QCOMPARE(s.lastRecordTime, QStringLiteral("2024-07-01 08:00:00.000"));
            compare(s.patient, anne);
        } else {
            QCOMPARE(s.patient.uuid, bob.uuid);
            // Bob has no record; he must still be listed, with an empty time.
            QVERIFY(s.lastRecordTime.isEmpty());
        }
    }
}

void TestPatientStore::searchAgreesWithJoinOfEveryRecord_data()
{
    // There is no column of expected results: the test works them out with joinOfEveryRecord() for
    // the same filter.
    QTest::addColumn<PatientFilter>("filter");
    auto filter = [](QString name, QString id, int gender, QString birthday, QString day) {
        PatientFilter f;
        f.name = name;
        f.idNumber = id;
        f.gender = gender;
        f.birthday = birthday;
        f.recordDay = day;
        return f;
    };
    const QString none;
    QTest::newRow("no filter") << filter(none, none, -1, none, none);
    QTest::newRow("one letter") << filter("a", none, -1, none, none);
    QTest::newRow("upper-case letter") << filter("E", none, -1, none, none);
    QTest::newRow("id and gender") << filter(none, "1", 1, none, none);
    QTest::newRow("birthday") << filter(none, none, -1, "1975-03-04", none);
    QTest::newRow("record day") << filter(none, none, -1, none, "2024-05-02");
    // The records made by the test lie on May 1 to 3, so this pattern takes all of them, provided
    // that the underscore works as a wildcard in the search as it does in the join.
    QTest::newRow("record day, wildcard in it") << filter(none, none, -1, none, "2024-05-0_");
    QTest::newRow("record day without records") << filter(none, none, -1, none, "2030-01-01");
    // Two of the generated patients pass all five filters: number 4 (Emil Ortiz, 028) and number 8
    // (Cem Ortiz, 056). Number 20 (Cem Ortiz, 140) fits the first four but has no record.
    QTest::newRow("every filter") << filter("o", "0", 0, "1975-03-04", "2024-05-02");
}

// The search and its parts (the order alone, the first patients, chosen
// patients) list exactly the rows, times and order of the join of every
// record: patients with many records on one day and over several days, with
// equal times, and without any record.
void TestPatientStore::searchAgreesWithJoinOfEveryRecord()
{
    QFETCH(PatientFilter, filter);
    static const char *const firsts[] = {"Anna", "Bodo", "Cem", "Dana", "Emil", "Olga"};
    static const char *const lasts[] = {"Ortiz", "Berg", "Kaya", "Lee"};
    QObject receiver;
    for (int p = 0; p < 24; ++p) {
        // Number 5, for example, becomes ID 035, Olga Berg, gender 1, born 1975-03-04. The
        // different cycle lengths mix names, genders and birthdays, so that filters cut across
        // each other.
        const Patient patient =
            makePatient(QStringLiteral("%1").arg(p * 7, 3, 10, QLatin1Char('0')), firsts[p % 6],
                        lasts[p % 4], p % 2, QString(p % 3 ? "1975-03-04" : "1990-12-31"));
        QVERIFY(addAndWait(patient));
        // Patients 0, 5, 10, ... have no record; the others have up to four,
        // some on the same day and some at the same time.
        for (int r = 0; r < p % 5; ++r) {
            // Patient 4 gets May 2, 3, 1 and 2, each at 08:00, so two of his records have the same
            // time. Patient 9 gets May 1 at 08:00 and again at 11:00, two times on one day.
            const QString time = QStringLiteral("2024-05-%1 %2:00:00.000")
                                     .arg(1 + (p + r) % 3, 2, 10, QLatin1Char('0'))
                                     .arg(8 + (p * r) % 4, 2, 10, QLatin1Char('0'));
            QVERIFY(PatientStore::addRecord({patient.uuid, time, "/r/x.png"}, &receiver));
        }
    }

    // Computed after the inserts. Anne and Bob from init() are in the tables too, so without a
    // filter 26 patients are expected.
    const QList<PatientSummary> expected = joinOfEveryRecord(filter);
    bool ok = false;
    const QList<PatientSummary> found = searchAndWait(filter, &ok);
    QVERIFY(ok);
    // Compared unsorted, unlike the lists from ids(), because the order of the patients is part of
    // what is checked.
    QCOMPARE(lines(found), lines(expected));

    QStringList order;
    for (const PatientSummary &s : expected)
        order << s.patient.uuid;
    QCOMPARE(waitFor<QStringList>(
                 [&](QObject *r, auto done) { PatientStore::searchUuids(filter, r, done); }),
             order);
    // mid() gives fewer than three when fewer patients match, and none for an empty list, so the
    // limit is also tried on short results.
    QCOMPARE(lines(waitFor<QList<PatientSummary>>(
                 [&](QObject *r, auto done) { PatientStore::searchFirst(filter, 3, r, done); })),
             lines(expected.mid(0, 3)));
    // Every other listed patient, and one that is not listed.
    QStringList chosen{QStringLiteral("not-a-patient")};
    QList<PatientSummary> chosenExpected;
    // Takes the positions 1, 3, 5 and so on. With fewer than two matches only the unknown uuid is
    // asked for, and the answer must be empty.
    for (int i = 1; i < expected.size(); i += 2) {
        chosen << expected.at(i).patient.uuid;
        chosenExpected << expected.at(i);
    }
    QCOMPARE(lines(waitFor<QList<PatientSummary>>([&](QObject *r, auto done) {
                 PatientStore::searchAmong(filter, chosen, r, done);
             })),
             lines(chosenExpected));
}

void TestPatientStore::records_data()
{
    QTest::addColumn<QDate>("after");
    QTest::addColumn<QStringList>("expected");
    // A null date sets no lower limit. "/r/4.txt" is added by the test but expected in no row,
    // since only photos and videos are listed; "1.PNG" shows that the case of the suffix does not
    // matter.
    QTest::newRow("all, in time order")
        << QDate() << QStringList{"/r/1.PNG", "/r/2.mp4", "/r/3.jpg", "/r/5.bmp"};
    // Records of the given day itself are not listed, only later ones.
    QTest::newRow("after a day") << QDate(2024, 6, 14) << QStringList{"/r/3.jpg", "/r/5.bmp"};
    // The last record is from the 16th at exactly 00:00:00.000, the first moment of the given day,
    // and must not be listed.
    QTest::newRow("after the last day") << QDate(2024, 6, 16) << QStringList{};
}

void TestPatientStore::records()
{
    QFETCH(QDate, after);
    QFETCH(QStringList, expected);

    const Patient &anne = anne_;
    const Patient &bob = bob_;
    QObject receiver;
    // Added out of time order, so that the expected order can only come from sorting. The times at
    // 00:00:00.000 and 23:59:59.999 sit on both edges of the 14th, and Bob's record must not turn
    // up in Anne's list.
    const QList<Record> rows{{anne.uuid, "2024-06-15 08:00:00.000", "/r/3.jpg"},
                             {anne.uuid, "2024-06-14 23:59:59.999", "/r/2.mp4"},
                             {anne.uuid, "2024-06-14 00:00:00.000", "/r/1.PNG"},
                             {anne.uuid, "2024-06-15 09:00:00.000", "/r/4.txt"},
                             {anne.uuid, "2024-06-16 00:00:00.000", "/r/5.bmp"},
                             {bob.uuid, "2024-06-15 10:00:00.000", "/r/bob.png"}};
    for (const Record &r : rows)
        QVERIFY(PatientStore::addRecord(r, &receiver));

    QList<Record> found;
    QVERIFY(PatientStore::records(anne.uuid, after, &receiver, &found));
    QStringList files;
    for (const Record &r : found) {
        QCOMPARE(r.uuid, anne.uuid);
        // With two booleans, "!=" means that exactly one holds: a listed record is a photo or a
        // video, never both and never neither.
        QVERIFY(r.isPhoto() != r.isVideo());
        files << r.file;
    }
    QCOMPARE(files, expected);
}

void TestPatientStore::removeTakesRecordsThenPatient()
{
    const Patient &anne = anne_;
    const Patient &bob = bob_;
    QObject receiver;
    QVERIFY(PatientStore::addRecord({anne.uuid, "2024-06-14 09:00:00.000", "/r/a.png"}, &receiver));
    QVERIFY(PatientStore::addRecord({anne.uuid, "2024-06-14 10:00:00.000", "/r/a.mp4"}, &receiver));
    QVERIFY(PatientStore::addRecord({bob.uuid, "2024-06-14 11:00:00.000", "/r/b.png"}, &receiver));

    QStringList files;
    QVERIFY(PatientStore::recordFiles(anne.uuid, &receiver, &files));
    QCOMPARE(files, (QStringList{"/r/a.png", "/r/a.mp4"}));

    QVERIFY(PatientStore::remove(anne.uuid, &receiver));
    Patient loaded;
    QTest::ignoreMessage(QtDebugMsg, QRegularExpression(QStringLiteral("^query failed, count: 0")));
    QVERIFY(!PatientStore::load(anne.uuid, &receiver, &loaded));
    // A patient without records is no failure: the call succeeds with an empty list. The list
    // still holds the two files from before, so this also shows that it is replaced and not added
    // to.
    QVERIFY(PatientStore::recordFiles(anne.uuid, &receiver, &files));
    QVERIFY(files.isEmpty());
    // The other patient and his record are untouched.
    QVERIFY(PatientStore::load(bob.uuid, &receiver, &loaded));
    QVERIFY(PatientStore::recordFiles(bob.uuid, &receiver, &files));
    QCOMPARE(files, QStringList{"/r/b.png"});
}

void TestPatientStore::removeKeepsPatientWhenRecordsCannotGo()
{
    const Patient &anne = anne_;
    // A trigger makes every delete of a record fail.
    QVERIFY(PatientsTestKit::keepRecords(true));
    QObject receiver;
    QVERIFY(PatientStore::addRecord({anne.uuid, "2024-06-14 09:00:00.000", "/r/a.png"}, &receiver));
    QTest::ignoreMessage(QtDebugMsg,
                         QRegularExpression(QStringLiteral("^delete form recd failed.*kept")));
    // remove() has to give up once the records cannot be deleted. Going on to the patient would
    // leave records that belong to nobody.
    QVERIFY(!PatientStore::remove(anne.uuid, &receiver));
    // The trigger has to go before the test ends, because init() of the next test deletes the
    // records and would fail on it.
    QVERIFY(PatientsTestKit::keepRecords(false));
    Patient loaded;
    QVERIFY(PatientStore::load(anne.uuid, &receiver, &loaded));
    QCOMPARE(loaded.idNumber, anne.idNumber);
}

void TestPatientStore::deleteRecordByFile()
{
    const Patient &anne = anne_;
    QObject receiver;
    QVERIFY(PatientStore::addRecord({anne.uuid, "2024-06-14 09:00:00.000", "/r/a.png"}, &receiver));
    QVERIFY(
        PatientStore::addRecord({anne.uuid, "2024-06-14 10:00:00.000", "/r/a'.png"}, &receiver));
    // Only the patient's own row of the file is deleted; another patient's
    // row of the same name is not his to delete.
    QCOMPARE(PatientStore::deleteRecord(QStringLiteral("someone-else"), QStringLiteral("/r/a.png"),
                                        &receiver),
             0);
    // The result is the number of rows deleted, so repeating the call gives 0. The quote in the
    // file name must reach the statement as plain text, and "/r/a.png" must stay.
    QCOMPARE(PatientStore::deleteRecord(anne.uuid, QStringLiteral("/r/a'.png"), &receiver), 1);
    QCOMPARE(PatientStore::deleteRecord(anne.uuid, QStringLiteral("/r/a'.png"), &receiver), 0);
    QStringList files;
    QVERIFY(PatientStore::recordFiles(anne.uuid, &receiver, &files));
    QCOMPARE(files, QStringList{"/r/a.png"});
}

// A run ended (or crashed) while records waited for the server; one of
// them had reached the table just before. Writing them enters the other one
// and empties the file, and nothing is entered twice.
void TestPatientStore::pendingRecordsOfAnEarlierRunAreWrittenOnce()
{
    const Patient &anne = anne_;
    QObject receiver;
    const Record stored{anne.uuid, "2024-06-14 09:00:00.000", "/r/stored.png"};
    const Record waiting{anne.uuid, "2024-06-14 09:00:01.000", "/r/waiting.png"};
    QVERIFY(PatientStore::addRecord(stored, &receiver));
    {
        // The block closes the file, and so writes it out, before the store reads it. The keys
        // "uuid", "dttm" and "file" have to be the ones the store looks for.
        QFile file(PatientStore::pendingFilePath());
        QVERIFY(file.open(QIODevice::WriteOnly));
        QJsonArray entries;
        for (const Record &record : {stored, waiting})
            entries.append(
                QJsonObject{{"uuid", record.uuid}, {"dttm", record.time}, {"file", record.file}});
        QVERIFY(file.write(QJsonDocument(entries).toJson()) > 0);
    }
    // Both are still pending, as the file does not know that one of them is already in the table.
    // Only the writing sorts that out.
    QCOMPARE(PatientStore::pendingRecords().size(), 2);
    PatientStore::writePendingRecords();
    // The writing goes on in the background, and the file disappears when nothing is left to
    // write. Looking into the table before that could miss the second record.
    QTRY_VERIFY_WITH_TIMEOUT(!QFile::exists(PatientStore::pendingFilePath()), 30000);
    QStringList files;
    QVERIFY(PatientStore::recordFiles(anne.uuid, &receiver, &files));
    files.sort();
    QCOMPARE(files, (QStringList{"/r/stored.png", "/r/waiting.png"}));
}

// The program starts while the server is away, with records of an earlier
// run waiting: the connection is tried without holding the start, the
// records stay in the file, and they are written, once, when the server
// comes.
void TestPatientStore::pendingRecordsWaitForAServerAwayAtStart()
{
    PgServer *server = TestHome::postgres();
    if (!server)
        QSKIP("only a database server can be away");
    const Record waiting{anne_.uuid, "2024-06-14 09:00:02.000", "/r/earlier-run.png"};
    {
        QFile file(PatientStore::pendingFilePath());
        QVERIFY(file.open(QIODevice::WriteOnly));
        const QJsonArray entries{
            QJsonObject{{"uuid", waiting.uuid}, {"dttm", waiting.time}, {"file", waiting.file}}};
        QVERIFY(file.write(QJsonDocument(entries).toJson()) > 0);
    }
    // The old connection goes first and the server is stopped next, so the instance made below
    // finds no server from its very start.
    delete Database::instance();
    QVERIFY(server->stop());
    // As the program starts: the database, then the records of earlier runs.
    Database *database = Database::instance();
    QVERIFY(database);
    // A spy counts only the signals sent after it was made, so both must exist before the event
    // loop runs and the failed connection is reported.
    QSignalSpy lost(database, &Database::serverLost);
    QSignalSpy back(database, &Database::serverBack);
    PatientStore::writePendingRecords();
    QTRY_COMPARE_WITH_TIMEOUT(lost.count(), 1, 30000);
    QVERIFY(database->isLost());
    QCOMPARE(PatientStore::pendingRecords().size(), 1);

    QString error;
    QVERIFY2(server->restart(&error), qPrintable(error));
    QTRY_COMPARE_WITH_TIMEOUT(back.count(), 1, 60000);
    // The return of the connection does not yet mean that the records are written; the vanished
    // file does.
    QTRY_VERIFY_WITH_TIMEOUT(!QFile::exists(PatientStore::pendingFilePath()), 30000);
    QObject receiver;
    QStringList files;
    QVERIFY(PatientStore::recordFiles(anne_.uuid, &receiver, &files));
    // Counts the file by name, so a record entered twice would fail as surely as a missing one.
    QCOMPARE(files.count(waiting.file), 1);
}

void TestPatientStore::failuresCarryTheDriverText()
{
    const Patient &anne = anne_;
    // With both tables renamed, each store call below meets a missing table, while the rows
    // themselves are kept.
    QVERIFY(sql(QStringLiteral("ALTER TABLE recd RENAME TO gone")));
    QVERIFY(sql(QStringLiteral("ALTER TABLE user RENAME TO gone_user")));

    // The driver's words for a missing table.
    const QLatin1String missing(TestHome::onPostgres() ? "does not exist" : "no such table");
    QObject receiver;
    QString error;
    QTest::ignoreMessage(QtDebugMsg, QRegularExpression(QStringLiteral("^insert failed")));
    QVERIFY(!addAndWait(anne, &error));
    // The caller must get the driver's own words, not just a general note that the insert failed.
    QVERIFY2(error.contains(missing), qPrintable(error));

    error.clear();
    QTest::ignoreMessage(QtDebugMsg, QRegularExpression(QStringLiteral("^update failed")));
    QVERIFY(!PatientStore::save(anne, &receiver, &error));
    QVERIFY2(error.contains(missing), qPrintable(error));

    error.clear();
    QTest::ignoreMessage(QtDebugMsg, QRegularExpression(QStringLiteral("^insert record failed")));
    QVERIFY(!PatientStore::addRecord({anne.uuid, "2024-06-14 09:00:00.000", "/r/a.png"}, &receiver,
                                     &error));
    QVERIFY2(error.contains(missing), qPrintable(error));

    // Filled beforehand to show that a failed records() empties the list, whereas a failed load()
    // leaves its patient alone.
    QList<Record> found{{anne.uuid, "x", "/r/x.png"}};
    QTest::ignoreMessage(QtDebugMsg, QRegularExpression(QStringLiteral("^query failed:")));
    QVERIFY(!PatientStore::records(anne.uuid, QDate(), &receiver, &found));
    QVERIFY(found.isEmpty());

    // Starts as true, so that only a reported failure can make the check below pass.
    bool ok = true;
    QTest::ignoreMessage(QtDebugMsg, QRegularExpression(QStringLiteral("^query failed:")));
    searchAndWait(PatientFilter(), &ok);
    QVERIFY(!ok);

    // Puts the names back, as init() of a following test would otherwise fail to empty the tables.
    QVERIFY(sql(QStringLiteral("ALTER TABLE gone RENAME TO recd")));
    QVERIFY(sql(QStringLiteral("ALTER TABLE gone_user RENAME TO user")));
}

ORVEX_TEST_GUILESS_MAIN(TestPatientStore)
#include "tst_patientstore.moc"
