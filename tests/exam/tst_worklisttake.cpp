// Taking a worklist item answered by wlmscpfs: the patient is found by his ID
// or added once with the item's values, and the item's study identifiers are
// kept as the order of his examination of the day.

#include "exam/worklisttake.h"
#include "patients/patientstore.h"
#include "tests/dicom/dicomtestsupport.h"
#include "tests/patients/patientsdbkit.h"
#include "tests/support/testhome.h"

#include <QTemporaryDir>
#include <QTest>

using namespace DicomTest;
using PatientsTestKit::sql;

namespace {

QList<QList<QVariant>> usersWithId(const QString &id)
{
    QList<QList<QVariant>> rows;
    sql(QStringLiteral("SELECT uuid,idno,fnam,lnam,gend,bday FROM user WHERE idno=?"), {id}, &rows);
    return rows;
}

} // namespace

class TestWorklistTake : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void noTableWithoutOrder();
    void unknownPatientAddedOnce_data();
    void unknownPatientAddedOnce();
    void knownPatientReused();

private:
    WorklistItem item(const QString &accession);

    QTemporaryDir dir_;
    Peer server_;
    quint16 port_ = 0;
    QList<WorklistItem> items_;
};

void TestWorklistTake::initTestCase()
{
    QVERIFY(dir_.isValid());
    const QDate day(2026, 5, 4);
    const QString date = day.toString(QStringLiteral("yyyyMMdd"));
    const QList<WorklistEntry> entries{
        {"ISO_IR 100", QStringLiteral("Müller^Jürgen"), "P100", "ACC100",
         "1.2.826.0.1.3680043.9.7783.1", "ES", "ORVEX", date, "093000", "19600304", "M"},
        {"ISO_IR 192", QStringLiteral("张^伟"), "P200", "ACC200", "1.2.826.0.1.3680043.9.7783.2",
         "ES", "ORVEX", date, "1415", "19751231", "F"},
        {"ISO_IR 100", QStringLiteral("Lee^Ann"), "P300", "ACC300", "1.2.826.0.1.3680043.9.7783.3",
         "ES", "ORVEX", date, "1500", "19800203", "F"},
    };
    port_ = startWorklistServer(server_, dir_.path(), QStringLiteral("RIS"), entries);
    QVERIFY(port_ != 0);
    PacsEndpoint endpoint{QStringLiteral("127.0.0.1"), port_, QStringLiteral("RIS"),
                          QStringLiteral("ORVEX")};
    WorklistQuery query;
    query.date = day;
    QVERIFY2(query.run(endpoint, &items_), qPrintable(query.error()));
    QCOMPARE(items_.size(), 3);
}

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
    QObject receiver;
    ExamOrder order;
    QCOMPARE(PatientStore::order(QStringLiteral("nobody"), QStringLiteral("2026-05-04"), &receiver,
                                 &order),
             0);
}

void TestWorklistTake::unknownPatientAddedOnce_data()
{
    QTest::addColumn<QString>("accession");
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("last");
    QTest::addColumn<int>("gender");
    QTest::addColumn<QString>("birthday");
    QTest::newRow("Latin-1") << "ACC100"
                             << "P100" << QStringLiteral("Jürgen") << QStringLiteral("Müller") << 0
                             << "1960-03-04";
    QTest::newRow("UTF-8") << "ACC200"
                           << "P200" << QStringLiteral("伟") << QStringLiteral("张") << 1
                           << "1975-12-31";
}

void TestWorklistTake::unknownPatientAddedOnce()
{
    QFETCH(QString, accession);
    QFETCH(QString, id);
    const WorklistItem taken = item(accession);
    QCOMPARE(taken.accessionNumber, accession);
    const QDate day(2026, 5, 4);
    QObject receiver;
    QVERIFY(usersWithId(id).isEmpty());
    const QString uuid = WorklistTake::take(taken, day, &receiver);
    QVERIFY(!uuid.isEmpty());
    auto rows = usersWithId(id);
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows.at(0).at(0).toString(), uuid);
    QTEST(rows.at(0).at(2).toString(), "first");
    QTEST(rows.at(0).at(3).toString(), "last");
    QTEST(rows.at(0).at(4).toInt(), "gender");
    QTEST(rows.at(0).at(5).toString(), "birthday");

    // The second time the same row serves.
    QCOMPARE(WorklistTake::take(taken, day, &receiver), uuid);
    QCOMPARE(usersWithId(id).size(), 1);

    ExamOrder order;
    QCOMPARE(PatientStore::order(uuid, QStringLiteral("2026-05-04"), &receiver, &order), 1);
    QCOMPARE(order.studyInstanceUid, taken.studyInstanceUid);
    QCOMPARE(order.accessionNumber, accession);
    QCOMPARE(order.requestedProcedureId, QStringLiteral("RP") + accession.mid(3));
    QCOMPARE(order.requestedProcedureDescription,
             QStringLiteral("Gastroscopy ") + accession.mid(3));
    QCOMPARE(order.scheduledProcedureStepId, QStringLiteral("SPS") + accession.mid(3));
    QCOMPARE(PatientStore::order(uuid, QStringLiteral("2026-05-05"), &receiver, &order), 0);
}

void TestWorklistTake::knownPatientReused()
{
    // A patient typed in by hand earlier, with the RIS's ID.
    QVERIFY(!PatientsTestKit::insertUser(QStringLiteral("known-uuid"), QStringLiteral("P300"),
                                         QStringLiteral("Ann"), QStringLiteral("Lee"), 1,
                                         QStringLiteral("1980-02-03"))
                 .isEmpty());
    QObject receiver;
    QCOMPARE(WorklistTake::take(item(QStringLiteral("ACC300")), QDate(2026, 5, 4), &receiver),
             QStringLiteral("known-uuid"));
    QCOMPARE(usersWithId(QStringLiteral("P300")).size(), 1);
    ExamOrder order;
    QCOMPARE(PatientStore::order(QStringLiteral("known-uuid"), QStringLiteral("2026-05-04"),
                                 &receiver, &order),
             1);
    QCOMPARE(order.accessionNumber, QStringLiteral("ACC300"));
}

ORVEX_TEST_GUILESS_MAIN(TestWorklistTake)
#include "tst_worklisttake.moc"
