/*
 * Checks the table behind the key lists against a second copy written out by hand, so that a lost
 * blank, a wrong code or a changed order shows up. entries_data() builds one row per list
 * position, and entries() tests the text, the code and the way back from code to position. The
 * other tests cover the positions just outside the table and codes that it does not hold.
 */
#include "switchtool/keytable.h"
#include "tests/support/testhome.h"

// The 97 entries of the key lists, written out as blanks + name + usage id.
class TestKeyTable : public QObject
{
    Q_OBJECT
private slots:
    void entries_data();
    void entries();
    void count();
    void lookup_data();
    void lookup();
};

void TestKeyTable::entries_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<QByteArray>("text"); // UTF-8 bytes of the list item
    QTest::addColumn<int>("code");

    int index = 0;
    // The counter is captured by reference and rises with each call, so the order of the calls
    // below is the list order under test. Moving one call shifts the expected index of the entries
    // after it.
    auto row = [&index](int blanks, const QByteArray &name, int code) {
        const QByteArray text = QByteArray(blanks, ' ') + name;
        QTest::addRow("%d %s", index, name.constData()) << index << text << code;
        ++index;
    };

    row(3, "Not Use", 0x00);
    for (char c = 'A'; c <= 'Z'; ++c)
        row(6, QByteArray(1, c), 0x04 + (c - 'A'));
    for (char c = '1'; c <= '9'; ++c)
        row(6, QByteArray(1, c), 0x1E + (c - '1'));
    // Usage ids place 0 behind 9: the loop ends with '9' at 0x1E + 8 = 0x26, so 0x27 needs its own
    // row.
    row(6, "0", 0x27);
    row(4, "Enter", 0x28);
    row(5, "Esc", 0x29);
    row(1, "Backspace", 0x2A);
    row(5, "Tab", 0x2B);
    row(4, "Space", 0x2C);
    row(5, "-_", 0x2D);
    row(5, "+=", 0x2E);
    row(5, "{[", 0x2F);
    row(5, "}]", 0x30);
    row(5, "|\\", 0x31);
    row(5, ";:", 0x33);
    row(5, "\xE2\x80\x99\xE2\x80\x9C", 0x34); // right single quote, left double quote
    row(5, "`~", 0x35);
    row(5, ",<", 0x36);
    row(5, ".>", 0x37);
    row(5, "/?", 0x38);
    for (int f = 1; f <= 12; ++f)
        row(5, "F" + QByteArray::number(f), 0x3A + f - 1);
    // List order and code order part here: Caps (0x39) follows F12 (0x45).
    row(4, "Caps", 0x39);
    row(5, "Num", 0x53);
    row(4, "Scroll", 0x47);
    row(4, "Print", 0x46);
    row(4, "Pause", 0x48);
    row(5, "Ins", 0x49);
    row(5, "Home", 0x4A);
    row(3, "Page Up", 0x4B);
    row(5, "Del", 0x4C);
    row(5, "End", 0x4D);
    row(2, "Page Down", 0x4E);
    row(4, "Right", 0x4F);
    row(4, "Left", 0x50);
    row(4, "Down", 0x51);
    row(5, "Up", 0x52);
    row(5, "(/)", 0x54);
    row(5, "(*)", 0x55);
    row(5, "(-)", 0x56);
    row(5, "(+)", 0x57);
    row(3, "(Enter)", 0x58);
    for (int n = 1; n <= 9; ++n)
        row(5, "(" + QByteArray::number(n) + ")", 0x59 + n - 1);
    row(5, "(0)", 0x62);
    row(5, "(Del)", 0x63);
    row(5, "App", 0x65);
    // Catches a row dropped or doubled above.
    QCOMPARE(index, 97);
}

void TestKeyTable::entries()
{
    QFETCH(int, index);
    QFETCH(QByteArray, text);
    QFETCH(int, code);
    QCOMPARE(KeyTable::itemText(index).toUtf8(), text);
    QCOMPARE(int(KeyTable::code(index)), code);
    // The way back works only while no two entries share a code.
    QCOMPARE(KeyTable::indexOfCode(quint8(code)), index);
}

void TestKeyTable::count()
{
    QCOMPARE(KeyTable::kCount, 97);
    QVERIFY(KeyTable::itemText(97).isNull());
    QVERIFY(KeyTable::itemText(-1).isNull());
}

void TestKeyTable::lookup_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<int>("index");
    // Usage ids the switch may hold but the lists do not offer show "Not Use".
    QTest::newRow("0x32 non-US hash") << 0x32 << 0;
    QTest::newRow("0x64 non-US backslash") << 0x64 << 0;
    QTest::newRow("0x66 power") << 0x66 << 0;
    QTest::newRow("0xE0 left control") << 0xE0 << 0;
    QTest::newRow("0xFF") << 0xFF << 0;
    QTest::newRow("0x01 error roll-over") << 0x01 << 0;
}

// A miss gives 0, which is also the index of the real entry for code 0x00, so a caller cannot tell
// the two apart.
void TestKeyTable::lookup()
{
    QFETCH(int, code);
    QFETCH(int, index);
    QCOMPARE(KeyTable::indexOfCode(quint8(code)), index);
}

// The moc output is included below because the Q_OBJECT class is defined in this .cpp file and not
// in a header.
ORVEX_TEST_GUILESS_MAIN(TestKeyTable)
#include "tst_keytable.moc"
