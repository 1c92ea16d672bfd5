// The Modality Worklist query against DCMTK's wlmscpfs serving worklist
// files the test writes with dump2dcm, and against peers that are down or
// never answer.

#include "dicom/dicomvalue.h"
#include "dicom/worklist.h"
#include "tests/dicom/dicomtestsupport.h"
#include "tests/support/testhome.h"

#include <QElapsedTimer>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <thread>

using namespace DicomTest;

namespace {

// A fixed date, so the worklist files and the queries agree on whatever day the tests run. Entries
// lie on offsets 0, 1 and 3 from it; offset 2 is kept free.
const QDate kDay(2026, 3, 17);

// The date in DICOM's form without separators: day(1) is "20260318".
QString day(int offset)
{
    return kDay.addDays(offset).toString(QStringLiteral("yyyyMMdd"));
}

// Sorted, because the tests do not depend on the order in which the server returns its matches.
// Expected lists must therefore be written in sorted order.
QStringList accessions(const QList<WorklistItem> &items)
{
    QStringList out;
    for (const WorklistItem &item : items)
        out << item.accessionNumber;
    out.sort();
    return out;
}

} // namespace

// One wlmscpfs serves all the tests. It is started once in initTestCase() and just queried
// afterwards, so tests do not affect each other through it; those about failures start a peer of
// their own or use a port without one.
class TestWorklist : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void itemsOfOneDay_data();
    void itemsOfOneDay();
    void valuesDecoded_data();
    void valuesDecoded();
    void wholeValuesDecoded_data();
    void wholeValuesDecoded();
    void serverDown();
    void serverSilentTimesOut();
    void cancelWhileWaiting();
    void cancelWhileAssociating();
    void characterSets_data();
    void characterSets();
    void readableNames_data();
    void readableNames();

private:
    PacsEndpoint endpoint() const;

    // Declared before server_, so it is destroyed after it: the directory with the worklist files
    // outlives the server that reads them.
    QTemporaryDir dir_;
    // 0 stands for no server; startWorklistServer() returns it on failure.
    quint16 port_ = 0;
    Peer server_;
};

void TestWorklist::initTestCase()
{
    // Looks for the tools first, so that a missing one is named in the message. A failure in
    // initTestCase() keeps Qt Test from running the test functions.
    for (const char *tool : {"wlmscpfs", "dump2dcm"}) {
        if (QStandardPaths::findExecutable(QLatin1String(tool)).isEmpty())
            QFAIL(qPrintable(QStringLiteral("%1 is not installed").arg(QLatin1String(tool))));
    }
    QVERIFY(dir_.isValid());
    // The entries differ in what a query can select by: ACC200 has another station, ACC300 another
    // day, and ACC400 shares day and station with ACC100 but is CT, so it must be missing from
    // every result. Names in Latin-1 and UTF-8 lie on the same day, so one query has to decode
    // both.
    QList<WorklistEntry> entries{
        {"ISO_IR 100", QStringLiteral("Müller^Jürgen"), "P100", "ACC100",
         "1.2.826.0.1.3680043.9.7781.1", "ES", "ORVEX", day(0), "093000", "19600304", "M",
         QStringLiteral("Städtisches Klinikum")},
        {"ISO_IR 192", QStringLiteral("张^伟"), "P200", "ACC200", "1.2.826.0.1.3680043.9.7781.2",
         "ES", "ENDO2", day(0), "1415"},
        {"ISO_IR 100", QStringLiteral("Weiß^Anna"), "P300", "ACC300",
         "1.2.826.0.1.3680043.9.7781.3", "ES", "ORVEX", day(1), "080000"},
        {"ISO_IR 100", QStringLiteral("Brandt^Otto"), "P400", "ACC400",
         "1.2.826.0.1.3680043.9.7781.4", "CT", "ORVEX", day(0), "100000"},
    };
    // Items with every value an order keeps, on a day of their own.
    WorklistEntry german{"ISO_IR 100",
                         QStringLiteral("Müller^Jürgen^Karl^Dr."),
                         "P500",
                         "ACC500",
                         "1.2.826.0.1.3680043.9.7781.5",
                         "ES",
                         "ORVEX",
                         day(3),
                         "101500"};
    // Every text value holds a letter outside ASCII except for one code meaning. The first
    // protocol code has a version and the second has none, which tests that an empty version is
    // left out of the result.
    german.issuer = QStringLiteral("Städtisches Klinikum");
    german.referringPhysician = QStringLiteral("Weiß^Hans");
    german.stepDescription = QStringLiteral("Ösophagogastroduodenoskopie");
    german.requestedCodes = {{"GAS01", "99ORVEX", "", QStringLiteral("Gastroskopie, große")}};
    german.protocolCodes = {{"P-BX", "99ORVEX", "2.1", QStringLiteral("Biopsie")},
                            {"P-CH", "99ORVEX", "", QStringLiteral("Färbung")}};
    WorklistEntry japanese{"ISO_IR 192",
                           QStringLiteral("Yamada^Tarou=山田^太郎=やまだ^たろう"),
                           "P600",
                           "ACC600",
                           "1.2.826.0.1.3680043.9.7781.6",
                           "ES",
                           "ORVEX",
                           day(3),
                           "0800"};
    // The referring physician has a German name here, which UTF-8 can hold beside the Japanese
    // values.
    japanese.issuer = QStringLiteral("東京病院");
    japanese.referringPhysician = QStringLiteral("Weiß^Hans");
    japanese.stepDescription = QStringLiteral("上部消化管内視鏡");
    // Two requested codes, so that the order and separation of the items in a sequence are tested
    // too.
    japanese.requestedCodes = {{"J-GI", "99ORVEX", "", QStringLiteral("胃カメラ")},
                               {"J-BX", "99ORVEX", "", QStringLiteral("生検")}};
    japanese.protocolCodes = {{"J-P1", "99ORVEX", "1", QStringLiteral("標準")}};
    WorklistEntry chinese{"GB18030",
                          QStringLiteral("张^伟"),
                          "P700",
                          "ACC700",
                          "1.2.826.0.1.3680043.9.7781.7",
                          "ES",
                          "ORVEX",
                          day(3),
                          "153000"};
    // No issuer is set, so the decoded item must have an empty one.
    chinese.referringPhysician = QStringLiteral("王^医生");
    chinese.stepDescription = QStringLiteral("胃镜检查");
    chinese.requestedCodes = {{"C-GI", "99ORVEX", "", QStringLiteral("胃镜")}};
    // The name with code extensions: KS X 1001 in G1 after each escape
    // sequence.
    WorklistEntry korean{"\\ISO 2022 IR 149",
                         QString(),
                         "P800",
                         "ACC800",
                         "1.2.826.0.1.3680043.9.7781.8",
                         "ES",
                         "ORVEX",
                         day(3),
                         "170000"};
    // Given as bytes, with the text name above left null, because the escape sequences have to
    // stand at exact places. The text they must decode to is in the "ISO 2022, three groups" row
    // of wholeValuesDecoded_data().
    korean.nameBytes = QByteArray("Hong^Gildong=\x1b$)C\xfb\xf3^\x1b$)C\xd1\xce\xd4\xd7="
                                  "\x1b$)C\xc8\xab^\x1b$)C\xb1\xe6\xb5\xbf");
    // These four are all on day(3), so the lists expected for offsets 0 to 2 do not change when
    // one is added here.
    entries << german << japanese << chinese << korean;
    port_ = startWorklistServer(server_, dir_.path(), QStringLiteral("WORKLIST"), entries);
    QVERIFY(port_ != 0);
}

void TestWorklist::cleanupTestCase()
{
    server_.stop();
}

// Returns a fresh copy, so a test can change the port or AE title without touching the others. The
// AE title must be the one passed to startWorklistServer().
PacsEndpoint TestWorklist::endpoint() const
{
    PacsEndpoint e;
    e.host = QStringLiteral("127.0.0.1");
    e.port = port_;
    e.aet = QStringLiteral("WORKLIST");
    e.ourae = QStringLiteral("ORVEX");
    return e;
}

// An empty station means no restriction, so the first row also finds ENDO2's item; adding "ORVEX"
// leaves ACC100 alone. A day without steps is a successful query with an empty list, not an error.
void TestWorklist::itemsOfOneDay_data()
{
    QTest::addColumn<int>("dayOffset");
    QTest::addColumn<QString>("station");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("the day, every station") << 0 << QString() << QStringList{"ACC100", "ACC200"};
    QTest::newRow("the day, our station") << 0 << QStringLiteral("ORVEX") << QStringList{"ACC100"};
    QTest::newRow("the next day") << 1 << QString() << QStringList{"ACC300"};
    QTest::newRow("a day without steps") << 2 << QString() << QStringList{};
}

void TestWorklist::itemsOfOneDay()
{
    QFETCH(int, dayOffset);
    QFETCH(QString, station);
    QFETCH(QStringList, expected);
    WorklistQuery query;
    query.date = kDay.addDays(dayOffset);
    query.stationAeTitle = station;
    QList<WorklistItem> items;
    // The server's output is added to the message because the reason for a failure may be found on
    // its side.
    QVERIFY2(query.run(endpoint(), &items), qPrintable(query.error() + server_.output()));
    QCOMPARE(accessions(items), expected);
    // Runs zero times for the day without steps; the comparison above has already covered that
    // case. qAsConst keeps the loop from detaching the list.
    for (const WorklistItem &item : qAsConst(items)) {
        // No modality is set on the query, yet CT must not appear, so the restriction to ES comes
        // from the query itself.
        QCOMPARE(item.modality, QStringLiteral("ES"));
        QCOMPARE(item.scheduledDate, query.date);
    }
}

void TestWorklist::valuesDecoded_data()
{
    QTest::addColumn<QString>("accession");
    QTest::addColumn<QString>("lastName");
    QTest::addColumn<QString>("firstName");
    QTest::addColumn<QString>("patientId");
    QTest::addColumn<QString>("studyUid");
    QTest::addColumn<QTime>("time");
    QTest::addColumn<QString>("station");
    QTest::addColumn<QString>("issuer");
    // Both rows are answered by the same query for kDay, so each checks that its item is decoded
    // by its own character set.
    QTest::newRow("Latin-1") << "ACC100" << QStringLiteral("Müller") << QStringLiteral("Jürgen")
                             << "P100"
                             << "1.2.826.0.1.3680043.9.7781.1" << QTime(9, 30) << "ORVEX"
                             << QStringLiteral("Städtisches Klinikum");
    // The file has the time as "1415", without seconds, which must be read as 14:15. This entry
    // has no issuer.
    QTest::newRow("UTF-8") << "ACC200" << QStringLiteral("张") << QStringLiteral("伟") << "P200"
                           << "1.2.826.0.1.3680043.9.7781.2" << QTime(14, 15) << "ENDO2"
                           << QString();
}

void TestWorklist::valuesDecoded()
{
    QFETCH(QString, accession);
    WorklistQuery query;
    query.date = kDay;
    QList<WorklistItem> items;
    QVERIFY2(query.run(endpoint(), &items), qPrintable(query.error()));
    // Points into items, so the list must not change while it is in use. It stays null when the
    // accession number is not among the answers.
    const WorklistItem *found = nullptr;
    for (const WorklistItem &item : qAsConst(items)) {
        if (item.accessionNumber == accession)
            found = &item;
    }
    QVERIFY(found);
    // Drops the "ACC" in front: "ACC100" gives "100", and the identifiers expected below become
    // "RP100", "Gastroscopy 100" and "SPS100".
    const QString n = accession.mid(3);
    // QTEST compares with the named column of the current row, which is why those columns are not
    // fetched above.
    QTEST(found->lastName(), "lastName");
    QTEST(found->firstName(), "firstName");
    QTEST(found->patientId, "patientId");
    QTEST(found->studyInstanceUid, "studyUid");
    QTEST(found->scheduledTime, "time");
    QTEST(found->scheduledStationAeTitle, "station");
    QTEST(found->issuerOfPatientId, "issuer");
    // Birth date and sex are not columns, as both rows expect the same. The ACC200 entry does not
    // set them, so its values come from the defaults of WorklistEntry.
    QCOMPARE(found->birthDate, QDate(1960, 3, 4));
    QCOMPARE(found->sex, QStringLiteral("M"));
    QCOMPARE(found->requestedProcedureId, QStringLiteral("RP") + n);
    QCOMPARE(found->requestedProcedureDescription, QStringLiteral("Gastroscopy ") + n);
    QCOMPARE(found->scheduledProcedureStepId, QStringLiteral("SPS") + n);
}

void TestWorklist::wholeValuesDecoded_data()
{
    // The code sequences as the items' text: tag to value, per item.
    QTest::addColumn<QString>("accession");
    // Added to kDay for the query, because the full entries are on offset 3 and ACC100 is on
    // offset 0.
    QTest::addColumn<int>("dayOffset");
    // personName is the complete value with all its groups; patientName is the first group, the
    // part before the first "=".
    QTest::addColumn<QString>("personName");
    QTest::addColumn<QString>("patientName");
    QTest::addColumn<QString>("issuer");
    QTest::addColumn<QString>("referring");
    QTest::addColumn<QString>("description");
    QTest::addColumn<QTime>("time");
    QTest::addColumn<QString>("requestedCodes");
    QTest::addColumn<QString>("protocolCodes");
    // An entry without codes, referring physician or step description of its own: the first two
    // come out empty, and the description is the one the test support writes by default.
    QTest::newRow("nothing beyond the identifiers")
        << "ACC100" << 0 << QStringLiteral("Müller^Jürgen") << QStringLiteral("Müller^Jürgen")
        << QStringLiteral("Städtisches Klinikum") << QString()
        << QStringLiteral("Upper GI endoscopy") << QTime(9, 30) << QString() << QString();
    // The order in which codes were given is kept. "P-BX" has its version under 0008,0103; "P-CH"
    // was given an empty one, so that tag does not appear at all.
    QTest::newRow("Latin-1, five components")
        << "ACC500" << 3 << QStringLiteral("Müller^Jürgen^Karl^Dr.")
        << QStringLiteral("Müller^Jürgen^Karl^Dr.") << QStringLiteral("Städtisches Klinikum")
        << QStringLiteral("Weiß^Hans") << QStringLiteral("Ösophagogastroduodenoskopie")
        << QTime(10, 15)
        << QStringLiteral(R"([{"0008,0100":"GAS01","0008,0102":"99ORVEX",)"
                          R"("0008,0104":"Gastroskopie, große"}])")
        << QStringLiteral(R"([{"0008,0100":"P-BX","0008,0102":"99ORVEX","0008,0103":"2.1",)"
                          R"("0008,0104":"Biopsie"},)"
                          R"({"0008,0100":"P-CH","0008,0102":"99ORVEX","0008,0104":"Färbung"}])");
    // The first group alone becomes the patient's name, so "Yamada^Tarou" is expected there while
    // the ideographic and phonetic groups remain in personName.
    QTest::newRow("UTF-8, three groups")
        << "ACC600" << 3 << QStringLiteral("Yamada^Tarou=山田^太郎=やまだ^たろう")
        << QStringLiteral("Yamada^Tarou") << QStringLiteral("東京病院")
        << QStringLiteral("Weiß^Hans") << QStringLiteral("上部消化管内視鏡") << QTime(8, 0)
        << QStringLiteral(R"([{"0008,0100":"J-GI","0008,0102":"99ORVEX","0008,0104":"胃カメラ"},)"
                          R"({"0008,0100":"J-BX","0008,0102":"99ORVEX","0008,0104":"生検"}])")
        << QStringLiteral(R"([{"0008,0100":"J-P1","0008,0102":"99ORVEX","0008,0103":"1",)"
                          R"("0008,0104":"標準"}])");
    // With no "=" in the value there is a single group, so both names are the same.
    QTest::newRow("GB18030") << "ACC700" << 3 << QStringLiteral("张^伟") << QStringLiteral("张^伟")
                             << QString() << QStringLiteral("王^医生") << QStringLiteral("胃镜检查")
                             << QTime(15, 30)
                             << QStringLiteral(R"([{"0008,0100":"C-GI","0008,0102":"99ORVEX",)"
                                               R"("0008,0104":"胃镜"}])")
                             << QString();
    // The three groups in personName use different scripts although a single character set extends
    // the default one.
    QTest::newRow("ISO 2022, three groups")
        << "ACC800" << 3 << QStringLiteral("Hong^Gildong=洪^吉洞=홍^길동")
        << QStringLiteral("Hong^Gildong") << QString() << QString()
        << QStringLiteral("Upper GI endoscopy") << QTime(17, 0) << QString() << QString();
}

void TestWorklist::wholeValuesDecoded()
{
    QFETCH(QString, accession);
    QFETCH(int, dayOffset);
    QFETCH(QString, requestedCodes);
    QFETCH(QString, protocolCodes);
    WorklistQuery query;
    query.date = kDay.addDays(dayOffset);
    QList<WorklistItem> items;
    // The whole day is queried and the item picked out afterwards, so on offset 3 items in four
    // different character sets are decoded in one run.
    QVERIFY2(query.run(endpoint(), &items), qPrintable(query.error() + server_.output()));
    const WorklistItem *found = nullptr;
    for (const WorklistItem &item : qAsConst(items)) {
        if (item.accessionNumber == accession)
            found = &item;
    }
    QVERIFY(found);
    QTEST(found->personName, "personName");
    QTEST(found->patientName, "patientName");
    QTEST(found->issuerOfPatientId, "issuer");
    QTEST(found->referringPhysicianName, "referring");
    QTEST(found->scheduledProcedureStepDescription, "description");
    QCOMPARE(found->scheduledDate, query.date);
    QTEST(found->scheduledTime, "time");
    // "ACC500" gives "P500": the patient IDs share their number with the accession numbers.
    QCOMPARE(found->patientId, QStringLiteral("P") + accession.mid(3));
    // The texts are those of DicomValue::sequenceText, item by item and
    // value by value; no items, no text.
    for (const auto &pair : {qMakePair(found->requestedProcedureCodes, requestedCodes),
                             qMakePair(found->scheduledProtocolCodes, protocolCodes)}) {
        // The expected text is parsed and written again by DicomValue, so the literals in the rows
        // need the right content but not the exact spelling of sequenceText().
        const QList<DicomAttributes> expected = DicomValue::sequenceItems(pair.second);
        // Guards the test data: a literal that does not parse gives no items, and the comparison
        // below would then expect an empty text.
        QCOMPARE(pair.second.isEmpty(), expected.isEmpty());
        QCOMPARE(pair.first, expected.isEmpty() ? QString() : DicomValue::sequenceText(expected));
    }
}

void TestWorklist::serverDown()
{
    PacsEndpoint e = endpoint();
    // A port where nothing listens, so the connection itself fails.
    e.port = freePort();
    WorklistQuery query;
    query.timeoutSeconds = 5;
    QList<WorklistItem> items;
    QVERIFY(!query.run(e, &items));
    QVERIFY(items.isEmpty());
    // Just the beginning is compared, since what follows may depend on the system.
    QVERIFY2(query.error().startsWith(QStringLiteral("No connection to the worklist server")),
             qPrintable(query.error()));
    // A failure of the network must not be reported as the user's cancel.
    QVERIFY(!query.wasCancelled());
}

void TestWorklist::serverSilentTimesOut()
{
    Peer silent;
    QTemporaryDir out;
    const quint16 port = freePort();
    // This peer accepts the association and takes the query but sends no answer, so the wait
    // tested here is the one for a response.
    QVERIFY(silent.start(testBinDir() + QStringLiteral("/misbehavingscp"),
                         {QStringLiteral("silent"), QString::number(port), out.path()}, port));
    PacsEndpoint e = endpoint();
    e.port = port;
    e.aet = QStringLiteral("PACS");
    WorklistQuery query;
    // The 3 comes back in the expected error text below; the two must be changed together.
    query.timeoutSeconds = 3;
    QList<WorklistItem> items;
    QElapsedTimer clock;
    clock.start();
    QVERIFY(!query.run(e, &items));
    // The answer comes from the query's own limit, not from the peer; the
    // bound only tells a limit that works from none at all.
    QVERIFY(clock.elapsed() < 60000);
    // (The peer's output is read while events are processed.)
    QTRY_VERIFY_WITH_TIMEOUT(
        silent.output().contains(QStringLiteral("query received, never answering")), 30000);
    // The message names the limit that was set on the query.
    QCOMPARE(query.error(), QStringLiteral("The worklist server did not answer within 3 seconds"));
    QVERIFY(!query.wasCancelled());
}

void TestWorklist::cancelWhileWaiting()
{
    Peer silent;
    QTemporaryDir out;
    const quint16 port = freePort();
    QVERIFY(silent.start(testBinDir() + QStringLiteral("/misbehavingscp"),
                         {QStringLiteral("silent"), QString::number(port), out.path()}, port));
    PacsEndpoint e = endpoint();
    e.port = port;
    e.aet = QStringLiteral("PACS");
    WorklistQuery query;
    // Far longer than the 30 seconds this test waits, so a query that ends in time was ended by
    // the cancel and not by its limit.
    query.timeoutSeconds = 600;
    QList<WorklistItem> items;
    std::atomic<bool> cancel{false};
    std::atomic<bool> finished{false};
    // A plain bool is enough: the thread writes it and the test reads it after join(). It starts
    // as true so that the check for a failed query depends on what run() returned.
    bool result = true;
    // run() blocks until it is done, so it gets a thread of its own while the test watches the
    // peer's output and sets the cancel.
    std::thread worker([&] {
        result = query.run(e, &items, &cancel);
        finished = true;
    });
    QTRY_VERIFY_WITH_TIMEOUT(
        silent.output().contains(QStringLiteral("query received, never answering")), 30000);
    // Set once the peer has reported the query, so the cancel arrives during the wait for the
    // answer and not earlier.
    cancel = true;
    QElapsedTimer clock;
    clock.start();
    while (!finished && clock.elapsed() < 30000)
        QTest::qWait(50);
    // Remembered before the peer may be stopped, since stopping it also ends the query and would
    // set finished.
    const bool ended = finished;
    if (!ended) {
        // The query keeps waiting: end it by the peer's death so that the
        // thread can be joined, and fail.
        silent.stop();
    }
    worker.join();
    QVERIFY2(ended, "the query did not end after the cancel");
    QVERIFY(!result);
    QVERIFY(query.wasCancelled());
    QVERIFY(items.isEmpty());
}

// A server that takes the connection and never answers the association:
// the cancel ends that wait too.
void TestWorklist::cancelWhileAssociating()
{
    SilentPeer silent;
    QVERIFY(silent.isValid());
    PacsEndpoint e = endpoint();
    // Takes the place of the worklist server, so the connection succeeds and the association
    // request stays unanswered.
    e.port = silent.port();
    WorklistQuery query;
    query.timeoutSeconds = 600;
    QList<WorklistItem> items;
    std::atomic<bool> cancel{false};
    std::atomic<bool> finished{false};
    bool result = true;
    std::thread worker([&] {
        result = query.run(e, &items, &cancel);
        finished = true;
    });
    // No early return while the thread runs.
    const bool connected = QTest::qWaitFor([&silent] { return silent.connections() == 1; }, 30000);
    cancel = true;
    const bool ended = QTest::qWaitFor([&finished] { return finished.load(); }, 30000);
    // Counted before silent.close() can be called, so it shows a connection that the query closed
    // by itself.
    const int closed = silent.closedConnections();
    // Ends a query that ignored the cancel, so that join() returns and the failure can be
    // reported.
    if (!ended)
        silent.close();
    worker.join();
    // First of the checks held back until the thread was joined: without a connection the cancel
    // would not have interrupted the intended wait.
    QVERIFY(connected);
    QVERIFY2(ended, "the query did not end after the cancel");
    QVERIFY(!result);
    QVERIFY(query.wasCancelled());
    QCOMPARE(query.error(), QStringLiteral("Cancelled"));
    QCOMPARE(closed, 1);
}

void TestWorklist::characterSets_data()
{
    // The input is raw bytes, written as escapes so that the encoding of this source file plays no
    // part. A hex escape takes in every hex digit after it: "\xfcl" ends before the l, but a
    // letter from a to f would be swallowed.
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("charset");
    QTest::addColumn<QString>("text");
    QTest::newRow("Latin-1") << QByteArray("M\xfcller^J\xfcrgen") << "ISO_IR 100"
                             << QStringLiteral("Müller^Jürgen");
    QTest::newRow("UTF-8") << QByteArray("\xe5\xbc\xa0^\xe4\xbc\x9f") << "ISO_IR 192"
                           << QStringLiteral("张^伟");
    // The same name as in the row before from five bytes instead of seven, so the result depends
    // on the character set given.
    QTest::newRow("GB18030") << QByteArray("\xd5\xc5^\xce\xb0") << "GB18030"
                             << QStringLiteral("张^伟");
    // Of several values separated by a backslash the first one decides here: 0xDF is read as
    // Latin-1 and gives "ß".
    QTest::newRow("first of several values")
        << QByteArray("Wei\xdf") << "ISO_IR 100\\ISO 2022 IR 87" << QStringLiteral("Weiß");
    // An empty character set leaves plain ASCII text as it is.
    QTest::newRow("default repertoire")
        << QByteArray("Smith^John") << "" << QStringLiteral("Smith^John");
}

void TestWorklist::characterSets()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, charset);
    // Calls the decoder directly, without a query, so a failure here points at the decoding and
    // not at the network.
    QTEST(decodeDicomText(bytes, charset), "text");
}

// A name is readable when its last or given name holds something besides blanks, question marks
// and replacement characters. The last two columns show that lastName() and firstName() return
// their part even when it is unreadable.
void TestWorklist::readableNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("readable");
    QTest::addColumn<QString>("lastName");
    QTest::addColumn<QString>("firstName");
    QTest::newRow("last and given") << QStringLiteral("Müller^Jürgen") << true << "Müller"
                                    << "Jürgen";
    QTest::newRow("ideographic") << QStringLiteral("张^伟") << true << "张"
                                 << "伟";
    // One of the two parts is enough, and the missing one is an empty text.
    QTest::newRow("last name only") << QStringLiteral("Doe") << true << "Doe"
                                    << "";
    // The readable given name makes the whole name readable; the question marks are still returned
    // as the last name.
    QTest::newRow("unreadable last, readable given") << QStringLiteral("???^Anna") << true << "???"
                                                     << "Anna";
    QTest::newRow("empty") << QString() << false << ""
                           << "";
    // Components made of blanks are trimmed to empty texts, so this counts the same as no name.
    QTest::newRow("blank components") << QStringLiteral(" ^ ^") << false << ""
                                      << "";
    // Question marks are what characters lost in a conversion often turn into, so a name made of
    // nothing else tells nobody apart.
    QTest::newRow("question marks") << QStringLiteral("???^???") << false << "???"
                                    << "???";
    QTest::newRow("replacement characters")
        << QStringLiteral("\uFFFD\uFFFD^\uFFFD") << false << QStringLiteral("\uFFFD\uFFFD")
        << QStringLiteral("\uFFFD");
    // The middle name is not stored: the patient would have no name.
    QTest::newRow("middle name only") << QStringLiteral("^^Maria") << false << ""
                                      << "";
}

void TestWorklist::readableNames()
{
    QFETCH(QString, name);
    WorklistItem item;
    // Set directly, as the three functions work from patientName alone and need no query.
    item.patientName = name;
    QTEST(item.hasReadableName(), "readable");
    QTEST(item.lastName(), "lastName");
    QTEST(item.firstName(), "firstName");
    // Never null: the register stores a null text as NULL.
    QVERIFY(!item.lastName().isNull());
    // Needs a check of its own: QString treats null and empty as equal, so the comparisons above
    // would pass for either.
    QVERIFY(!item.firstName().isNull());
}

// The tests need an event loop for their processes and waits but show no window, hence the variant
// without a GUI.
ORVEX_TEST_GUILESS_MAIN(TestWorklist)
#include "tst_worklist.moc"
