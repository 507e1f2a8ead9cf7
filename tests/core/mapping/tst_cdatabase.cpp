// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/mapping/cdatabase.h"

#include <QSignalSpy>
#include <QTest>
#include <QVector>

#include <climits>

namespace {

// Gives every field of entry `i` a value that differs from the defaults and from other entries.
void fillEntry(CDatabase& db, int i)
{
    // Entry i gets keys i+1 to i+6 and both orders true. Entry 7 therefore reads 8, 9, 10 pressed
    // and 11, 12, 13 released, and its descriptions carry its own index.
    db.setPressedKey1(i + 1, i);
    db.setPressedKey2(i + 2, i);
    db.setPressedKey3(i + 3, i);
    db.setPressedOrder(true, i);
    db.setPressedDescription(QStringLiteral("press %1").arg(i), i);
    db.setReleasedKey1(i + 4, i);
    db.setReleasedKey2(i + 5, i);
    db.setReleasedKey3(i + 6, i);
    db.setReleasedOrder(true, i);
    db.setReleasedDescription(QStringLiteral("release %1").arg(i), i);
}

// Every key and order is zero and both descriptions are empty: the state of a new database, of a
// reset one, and of any read at an index without an entry.
bool entryIsEmpty(const CDatabase& db, int i)
{
    return db.pressedKey1(i) == 0 && db.pressedKey2(i) == 0 && db.pressedKey3(i) == 0 && db.pressedOrder(i) == 0 &&
           db.pressedDescription(i).isEmpty() && db.releasedKey1(i) == 0 && db.releasedKey2(i) == 0 &&
           db.releasedKey3(i) == 0 && db.releasedOrder(i) == 0 && db.releasedDescription(i).isEmpty();
}

// Checks an entry against exactly what fillEntry wrote, with each true order read back as 1.
bool entryIsFilled(const CDatabase& db, int i)
{
    return db.pressedKey1(i) == i + 1 && db.pressedKey2(i) == i + 2 && db.pressedKey3(i) == i + 3 &&
           db.pressedOrder(i) == 1 && db.pressedDescription(i) == QStringLiteral("press %1").arg(i) &&
           db.releasedKey1(i) == i + 4 && db.releasedKey2(i) == i + 5 && db.releasedKey3(i) == i + 6 &&
           db.releasedOrder(i) == 1 && db.releasedDescription(i) == QStringLiteral("release %1").arg(i);
}

} // namespace

// Lets QCOMPARE show both actions when they differ; found through the argument's namespace, so it
// cannot live in the anonymous one.
char* toString(const KeyAction& action)
{
    // QTest::toString returns a new[] buffer that QCOMPARE frees after printing.
    return QTest::toString(
        QStringLiteral("{%1, %2, %3, order %4}").arg(action.key1).arg(action.key2).arg(action.key3).arg(action.order));
}

class TestCDatabase : public QObject
{
    Q_OBJECT

private slots:
    void newDatabase();
    void writersStoreEachFieldOfItsOwnEntry();
    void writersEmitNothing();
    void actionAccessorsUseTheirOwnFields();
    void keyActionHasKey_data();
    void keyActionHasKey();
    void orderSetterStoresZeroOrOne();
    void outOfTableKeyIsStoredUnchanged();
    void resetClearsActionsKeepsNamesAndEmitsOnce();
    void setModifiedAlwaysEmits();
    void indexWithoutEntry_data();
    void indexWithoutEntry();
};

// The first 24 indexes are switches named from 1, and indexes 24 to 26 are the encoder's three
// controls. Every entry starts empty and the database starts unmodified.
void TestCDatabase::newDatabase()
{
    CDatabase db;
    QCOMPARE(db.sourceName(0), QStringLiteral("Switch 1"));
    QCOMPARE(db.sourceName(23), QStringLiteral("Switch 24"));
    QCOMPARE(db.sourceName(24), QStringLiteral("Encoder Switch"));
    QCOMPARE(db.sourceName(25), QStringLiteral("Encoder Increment"));
    QCOMPARE(db.sourceName(26), QStringLiteral("Encoder Decrement"));
    for (int i = 0; i < CDatabase::kEntryCount; ++i)
        QVERIFY2(entryIsEmpty(db, i), qPrintable(QString::number(i)));
    QVERIFY(!db.isModified());
    // The key table comes with the database.
    QCOMPARE(db.keyCode(30), 0x74);
}

// Filling all entries and then checking all of them catches any writer that stores into a
// neighbour's index.
void TestCDatabase::writersStoreEachFieldOfItsOwnEntry()
{
    CDatabase db;
    for (int i = 0; i < CDatabase::kEntryCount; ++i)
        fillEntry(db, i);
    for (int i = 0; i < CDatabase::kEntryCount; ++i)
        QVERIFY2(entryIsFilled(db, i), qPrintable(QString::number(i)));
    // entry(7) reads "Switch 8" and pressed key 3 as 7 + 3 = 10.
    const MappingEntry e = db.entry(7);
    QCOMPARE(e.sourceName, QStringLiteral("Switch 8"));
    QCOMPARE(e.pressedKey3(), 10);
    QCOMPARE(e.releasedDescription, QStringLiteral("release 7"));
    // The entry's own readers give each field of its two actions.
    const QVector<int> fields{e.pressedKey1(),  e.pressedKey2(),  e.pressedKey3(),  e.pressedOrder(),
                              e.releasedKey1(), e.releasedKey2(), e.releasedKey3(), e.releasedOrder()};
    QCOMPARE(fields, (QVector<int>{8, 9, 10, 1, 11, 12, 13, 1}));
    QCOMPARE(e.pressed, db.pressedAction(7));
    QCOMPARE(e.released, db.releasedAction(7));
}

// The per-field writers neither mark the database modified nor emit updateView. A caller that
// edits through them has to call setModified itself.
void TestCDatabase::writersEmitNothing()
{
    CDatabase db;
    QSignalSpy spy(&db, &CDatabase::updateView);
    fillEntry(db, 3);
    QCOMPARE(spy.count(), 0);
    QVERIFY(!db.isModified());
}

// An action is the three keys and the order of its own side; its description and the other side
// are not part of it.
void TestCDatabase::actionAccessorsUseTheirOwnFields()
{
    CDatabase db;
    for (int i = 6; i <= 8; ++i)
        fillEntry(db, i);
    // The order true written by fillEntry reads back as ReleasePress, since both are 1.
    QCOMPARE(db.pressedAction(7), (KeyAction{8, 9, 10, ReleasePress}));
    QCOMPARE(db.releasedAction(7), (KeyAction{11, 12, 13, ReleasePress}));

    // Any order but PressRelease is stored as 1, as the order setters store true.
    db.setPressedAction({3, 0, 69, static_cast<KeyOrder>(2)}, 7);
    QCOMPARE(db.pressedKey1(7), 3);
    QCOMPARE(db.pressedKey2(7), 0);
    QCOMPARE(db.pressedKey3(7), 69);
    QCOMPARE(db.pressedOrder(7), 1);
    // A default KeyAction reads back unchanged, with order 0.
    db.setReleasedAction(KeyAction(), 7);
    QCOMPARE(db.releasedAction(7), KeyAction());
    QCOMPARE(db.releasedOrder(7), 0);

    // Action setters leave the descriptions alone. Entries 6 and 8 on either side stay as they
    // were filled.
    QCOMPARE(db.pressedAction(7), (KeyAction{3, 0, 69, ReleasePress}));
    QCOMPARE(db.pressedDescription(7), QStringLiteral("press 7"));
    QCOMPARE(db.releasedDescription(7), QStringLiteral("release 7"));
    QVERIFY(entryIsFilled(db, 6));
    QVERIFY(entryIsFilled(db, 8));
}

void TestCDatabase::keyActionHasKey_data()
{
    QTest::addColumn<int>("key1");
    QTest::addColumn<int>("key2");
    QTest::addColumn<int>("key3");
    QTest::addColumn<int>("order");
    QTest::addColumn<bool>("hasKey");

    // hasKey looks only at the three keys: any non-zero key counts, even 200 or -1, and the order
    // never does.
    QTest::newRow("no keys") << 0 << 0 << 0 << 0 << false;
    QTest::newRow("no keys, order does not count") << 0 << 0 << 0 << 1 << false;
    QTest::newRow("first key") << 3 << 0 << 0 << 0 << true;
    QTest::newRow("third key only") << 0 << 0 << 69 << 0 << true;
    QTest::newRow("key outside the table") << 0 << 200 << 0 << 0 << true;
    QTest::newRow("selector with no item") << -1 << 0 << 0 << 0 << true;
}

void TestCDatabase::keyActionHasKey()
{
    QFETCH(int, key1);
    QFETCH(int, key2);
    QFETCH(int, key3);
    QFETCH(int, order);
    QFETCH(bool, hasKey);
    QCOMPARE((KeyAction{key1, key2, key3, static_cast<KeyOrder>(order)}.hasKey()), hasKey);
}

// Each order setter stores 1 for true and 0 for false, and touches only its own side.
void TestCDatabase::orderSetterStoresZeroOrOne()
{
    CDatabase db;
    db.setPressedOrder(true, 3);
    QCOMPARE(db.pressedOrder(3), int(ReleasePress));
    QCOMPARE(db.releasedOrder(3), int(PressRelease));
    db.setReleasedOrder(true, 3);
    db.setPressedOrder(false, 3);
    QCOMPARE(db.pressedOrder(3), 0);
    QCOMPARE(db.releasedOrder(3), 1);
}

// A key number past the table is kept as given. It has no name, and its code is 0.
void TestCDatabase::outOfTableKeyIsStoredUnchanged()
{
    CDatabase db;
    db.setReleasedKey2(200, 5);
    QCOMPARE(db.releasedKey2(5), 200);
    QCOMPARE(db.keyName(db.releasedKey2(5)), QString());
    QCOMPARE(db.keyCode(db.releasedKey2(5)), 0);
}

// All entries are filled and the flag is cleared before the spy starts, so the spy counts only
// what reset does.
void TestCDatabase::resetClearsActionsKeepsNamesAndEmitsOnce()
{
    CDatabase db;
    for (int i = 0; i < CDatabase::kEntryCount; ++i)
        fillEntry(db, i);
    db.setModified(false);
    QSignalSpy spy(&db, &CDatabase::updateView);

    db.reset();

    // One signal for the whole reset, not one per entry.
    QCOMPARE(spy.count(), 1);
    QVERIFY(db.isModified());
    for (int i = 0; i < CDatabase::kEntryCount; ++i)
        QVERIFY2(entryIsEmpty(db, i), qPrintable(QString::number(i)));
    QCOMPARE(db.sourceName(4), QStringLiteral("Switch 5"));
    QCOMPARE(db.sourceName(26), QStringLiteral("Encoder Decrement"));
}

// setModified emits even when the value does not change: three calls give three signals.
void TestCDatabase::setModifiedAlwaysEmits()
{
    CDatabase db;
    QSignalSpy spy(&db, &CDatabase::updateView);
    db.setModified(false);
    QCOMPARE(spy.count(), 1);
    QVERIFY(!db.isModified());
    db.setModified(true);
    db.setModified(true);
    QCOMPARE(spy.count(), 3);
    QVERIFY(db.isModified());
}

void TestCDatabase::indexWithoutEntry_data()
{
    QTest::addColumn<int>("index");
    // Both ends of the channel range, plus the int extremes and -1, where index arithmetic could
    // go wrong.
    QTest::newRow("first USB control") << 27;
    QTest::newRow("last USB control") << 38;
    QTest::newRow("-1") << -1;
    QTest::newRow("INT_MIN") << INT_MIN;
    QTest::newRow("INT_MAX") << INT_MAX;
}

// The USB channel controls arrive with indexes 27..38; nothing may reach past the 27 entries.
void TestCDatabase::indexWithoutEntry()
{
    QFETCH(int, index);
    CDatabase db;
    for (int i = 0; i < CDatabase::kEntryCount; ++i)
        fillEntry(db, i);

    // Every writer must ignore an index without an entry.
    db.setPressedKey1(9, index);
    db.setPressedKey2(9, index);
    db.setPressedKey3(9, index);
    db.setPressedOrder(true, index);
    db.setPressedDescription(QStringLiteral("x"), index);
    db.setReleasedKey1(9, index);
    db.setReleasedKey2(9, index);
    db.setReleasedKey3(9, index);
    db.setReleasedOrder(true, index);
    db.setReleasedDescription(QStringLiteral("x"), index);
    db.setPressedAction({9, 9, 9, ReleasePress}, index);
    db.setReleasedAction({9, 9, 9, ReleasePress}, index);

    // Readers at such an index give zero or empty values. The check of all 27 real entries
    // afterwards shows no write landed in one of them.
    QCOMPARE(db.sourceName(index), QString());
    QVERIFY(entryIsEmpty(db, index));
    QCOMPARE(db.pressedAction(index), KeyAction());
    QCOMPARE(db.releasedAction(index), KeyAction());
    QCOMPARE(db.entry(index).sourceName, QString());
    for (int i = 0; i < CDatabase::kEntryCount; ++i)
        QVERIFY2(entryIsFilled(db, i), qPrintable(QString::number(i)));
}

QTEST_GUILESS_MAIN(TestCDatabase)
#include "tst_cdatabase.moc"
