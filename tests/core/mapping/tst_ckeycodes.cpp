// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/mapping/ckeycodes.h"

#include <QSet>
#include <QTest>

// Checks the Ckeycodes key table by index, by name and by code, and checks that every index below
// kKeyCount has a name of its own.
class TestCkeycodes : public QObject
{
    Q_OBJECT

private slots:
    void keyAtIndex_data();
    void keyAtIndex();
    void namesAreUnique();
    void codeForName_data();
    void codeForName();
    void nameForCode_data();
    void nameForCode();

private:
    // One table serves every row, and the slots only look keys up through it.
    Ckeycodes keys;
};

// The rows take the first and last key of each group: F1 at 26 to F12 at 37, KEY_0 at 38 to KEY_9
// at 47, KEY_A at 51 to KEY_Z at 76, and Numpad 0 at 77 to Numpad . at 91. A key added or dropped
// inside a group therefore shifts a checked index and fails a row.
void TestCkeycodes::keyAtIndex_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("code");

    // Index 0 is a real entry, "none" with code 0, and the other tests use it as the empty key
    // slot.
    QTest::newRow("none") << 0 << "none" << 0x00;
    QTest::newRow("Esc") << 1 << "Esc" << 0x1B;
    QTest::newRow("L_Ctrl") << 3 << "L_Ctrl" << 0xA2;
    QTest::newRow("L_Alt") << 4 << "L_Alt" << 0xA4;
    QTest::newRow("L_Shift") << 5 << "L_Shift" << 0xA0;
    QTest::newRow("L_Win") << 6 << "L_Win" << 0x5B;
    QTest::newRow("R_Ctrl") << 7 << "R_Ctrl" << 0xA3;
    QTest::newRow("R_Win") << 10 << "R_Win" << 0x5C;
    QTest::newRow("Space") << 11 << "Space" << 0x20;
    QTest::newRow("Arrow Right") << 14 << "Arrow Right" << 0x27;
    QTest::newRow("Arrow Up") << 15 << "Arrow Up" << 0x26;
    QTest::newRow("Scroll Lock") << 17 << "Scroll Lock" << 0x91;
    QTest::newRow("Pause/Break") << 20 << "Pause/Break" << 0x13;
    QTest::newRow("Page Down") << 25 << "Page Down" << 0x22;
    QTest::newRow("F1") << 26 << "F1" << 0x70;
    QTest::newRow("F5") << 30 << "F5" << 0x74;
    QTest::newRow("F12") << 37 << "F12" << 0x7B;
    QTest::newRow("KEY_0") << 38 << "KEY_0" << 0x30;
    QTest::newRow("KEY_7") << 45 << "KEY_7" << 0x37;
    QTest::newRow("KEY_9") << 47 << "KEY_9" << 0x39;
    // The main-row "-" and "+" (0xBD, 0xBB) have codes apart from Numpad - and Numpad + (0x6D,
    // 0x6B), so a lookup by code can tell the two apart.
    QTest::newRow("minus") << 48 << "-" << 0xBD;
    QTest::newRow("plus") << 49 << "+" << 0xBB;
    QTest::newRow("Backspace") << 50 << "Backspace" << 0x08;
    QTest::newRow("KEY_A") << 51 << "KEY_A" << 0x41;
    QTest::newRow("KEY_M") << 63 << "KEY_M" << 0x4D;
    QTest::newRow("KEY_Z") << 76 << "KEY_Z" << 0x5A;
    QTest::newRow("Numpad 0") << 77 << "Numpad 0" << 0x60;
    QTest::newRow("Numpad 3") << 80 << "Numpad 3" << 0x63;
    QTest::newRow("Numpad 9") << 86 << "Numpad 9" << 0x69;
    QTest::newRow("Numpad /") << 87 << "Numpad /" << 0x6F;
    QTest::newRow("Numpad *") << 88 << "Numpad *" << 0x6A;
    QTest::newRow("Numpad -") << 89 << "Numpad -" << 0x6D;
    QTest::newRow("Numpad +") << 90 << "Numpad +" << 0x6B;
    QTest::newRow("Numpad .") << 91 << "Numpad ." << 0x6E;
    // Numpad . at 91 is the last index, so 92 is the first one past the end. Like -1 and 200, it
    // must give an empty name and code 0.
    QTest::newRow("past the end") << 92 << "" << 0;
    QTest::newRow("negative") << -1 << "" << 0;
    QTest::newRow("stored out-of-range key") << 200 << "" << 0;
}

void TestCkeycodes::keyAtIndex()
{
    QFETCH(int, index);
    QFETCH(QString, name);
    QFETCH(int, code);
    QCOMPARE(keys.keyName(index), name);
    QCOMPARE(keys.keyCode(index), code);
}

// Any two indexes with the same name would leave the set smaller than kKeyCount and fail the final
// compare.
void TestCkeycodes::namesAreUnique()
{
    QSet<QString> names;
    for (int i = 0; i < Ckeycodes::kKeyCount; ++i) {
        // The index is the failure message, so an empty slot is reported by its position.
        QVERIFY2(!keys.keyName(i).isEmpty(), qPrintable(QString::number(i)));
        names.insert(keys.keyName(i));
    }
    QCOMPARE(names.size(), Ckeycodes::kKeyCount);
}

void TestCkeycodes::codeForName_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("code");
    QTest::newRow("Esc") << "Esc" << 0x1B;
    // Lookup by name is exact and case-sensitive. A miss gives 0, which is also the code of
    // "none", so callers cannot tell a miss from that key by the result alone.
    QTest::newRow("case-sensitive") << "esc" << 0;
    QTest::newRow("empty") << "" << 0;
    QTest::newRow("Numpad .") << "Numpad ." << 0x6E;
    QTest::newRow("unknown") << "Shift" << 0;
}

void TestCkeycodes::codeForName()
{
    QFETCH(QString, name);
    QFETCH(int, code);
    QCOMPARE(keys.codeForName(name), code);
}

void TestCkeycodes::nameForCode_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("name");
    QTest::newRow("F5") << 0x74 << "F5";
    // Code 0 finds index 0 and gives "none", not an empty string.
    QTest::newRow("zero is none") << 0 << "none";
    // The table holds the sided Shift keys (L_Shift is 0xA0), not this code, so the lookup finds
    // nothing and gives an empty name.
    QTest::newRow("generic Shift not in table") << 0x10 << "";
    QTest::newRow("main keyboard minus") << 0xBD << "-";
    QTest::newRow("keypad minus") << 0x6D << "Numpad -";
}

void TestCkeycodes::nameForCode()
{
    QFETCH(int, code);
    QFETCH(QString, name);
    QCOMPARE(keys.nameForCode(code), name);
}

QTEST_GUILESS_MAIN(TestCkeycodes)
#include "tst_ckeycodes.moc"
