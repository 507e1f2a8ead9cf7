/*
 * Tests CDatabase, a table of CDatabase::kEntryCount mapping entries, each holding a source name,
 * three pressed and three released key codes, an order flag and a description per direction. The
 * helpers fill entry i with values derived from i and check them back, so a write landing in the
 * wrong field or the wrong entry shows up. The tests check that the per-field setters never emit
 * updateView nor set the modified flag, while reset and setModified each emit it on every call.
 * Indexes outside the table, from the USB control range down to INT_MIN and up to INT_MAX, must
 * read as empty and leave every real entry untouched.
 */
#include "mapping/cdatabase.h"

#include <QSignalSpy>
#include <QTest>

#include <climits>

namespace {

// Gives every field of entry `i` a value that differs from the defaults and from other entries.
void fillEntry(CDatabase& db, int i)
{
    // Each key field gets its own offset from i: entry 7, for example, holds 8, 9 and 10 when
    // pressed and 11, 12 and 13 when released, so a setter that writes the wrong field or index
    // breaks entryIsFilled.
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

bool entryIsEmpty(const CDatabase& db, int i)
{
    // Zero keys, zero order and empty descriptions are what a new database holds and what reset
    // must restore.
    return db.pressedKey1(i) == 0 && db.pressedKey2(i) == 0 && db.pressedKey3(i) == 0 && db.pressedOrder(i) == 0 &&
           db.pressedDescription(i).isEmpty() && db.releasedKey1(i) == 0 && db.releasedKey2(i) == 0 &&
           db.releasedKey3(i) == 0 && db.releasedOrder(i) == 0 && db.releasedDescription(i).isEmpty();
}

bool entryIsFilled(const CDatabase& db, int i)
{
    // An order written as true must read back as 1.
    return db.pressedKey1(i) == i + 1 && db.pressedKey2(i) == i + 2 && db.pressedKey3(i) == i + 3 &&
           db.pressedOrder(i) == 1 && db.pressedDescription(i) == QStringLiteral("press %1").arg(i) &&
           db.releasedKey1(i) == i + 4 && db.releasedKey2(i) == i + 5 && db.releasedKey3(i) == i + 6 &&
           db.releasedOrder(i) == 1 && db.releasedDescription(i) == QStringLiteral("release %1").arg(i);
}

} // namespace

class TestCDatabase : public QObject
{
    Q_OBJECT

private slots:
    void newDatabase();
    void writersStoreEachFieldOfItsOwnEntry();
    void writersEmitNothing();
    void orderSetterStoresZeroOrOne();
    void outOfTableKeyIsStoredUnchanged();
    void resetClearsActionsKeepsNamesAndEmitsOnce();
    void setModifiedAlwaysEmits();
    void indexWithoutEntry_data();
    void indexWithoutEntry();
};

void TestCDatabase::newDatabase()
{
    CDatabase db;
    // Names 0 to 23 are "Switch n+1", and the three after them belong to the encoder; they exist
    // before anything is written.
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

void TestCDatabase::writersStoreEachFieldOfItsOwnEntry()
{
    CDatabase db;
    for (int i = 0; i < CDatabase::kEntryCount; ++i)
        fillEntry(db, i);
    for (int i = 0; i < CDatabase::kEntryCount; ++i)
        QVERIFY2(entryIsFilled(db, i), qPrintable(QString::number(i)));
    // entry() gathers the same data in one MappingEntry: pressedKey3 of entry 7 is 7 + 3 = 10.
    const MappingEntry e = db.entry(7);
    QCOMPARE(e.sourceName, QStringLiteral("Switch 8"));
    QCOMPARE(e.pressedKey3, 10);
    QCOMPARE(e.releasedDescription, QStringLiteral("release 7"));
}

void TestCDatabase::writersEmitNothing()
{
    CDatabase db;
    QSignalSpy spy(&db, &CDatabase::updateView);
    fillEntry(db, 3);
    QCOMPARE(spy.count(), 0);
    // Writing fields alone must not mark the database modified.
    QVERIFY(!db.isModified());
}

void TestCDatabase::orderSetterStoresZeroOrOne()
{
    CDatabase db;
    db.setPressedOrder(true, 3);
    // true is stored as ReleasePress, while the untouched released order of the same entry stays
    // PressRelease.
    QCOMPARE(db.pressedOrder(3), int(ReleasePress));
    QCOMPARE(db.releasedOrder(3), int(PressRelease));
    db.setReleasedOrder(true, 3);
    db.setPressedOrder(false, 3);
    // Clearing one direction leaves the other as it was: pressed goes back to 0 while released
    // stays 1.
    QCOMPARE(db.pressedOrder(3), 0);
    QCOMPARE(db.releasedOrder(3), 1);
}

void TestCDatabase::outOfTableKeyIsStoredUnchanged()
{
    CDatabase db;
    // 200 is stored as it is, with no clamping; the key table has no name for it and gives code 0.
    db.setReleasedKey2(200, 5);
    QCOMPARE(db.releasedKey2(5), 200);
    QCOMPARE(db.keyName(db.releasedKey2(5)), QString());
    QCOMPARE(db.keyCode(db.releasedKey2(5)), 0);
}

void TestCDatabase::resetClearsActionsKeepsNamesAndEmitsOnce()
{
    CDatabase db;
    for (int i = 0; i < CDatabase::kEntryCount; ++i)
        fillEntry(db, i);
    // setModified emits too, so the spy is created after it and counts only the signal of reset.
    db.setModified(false);
    QSignalSpy spy(&db, &CDatabase::updateView);

    db.reset();

    QCOMPARE(spy.count(), 1);
    // reset marks the database modified, unlike the field setters.
    QVERIFY(db.isModified());
    for (int i = 0; i < CDatabase::kEntryCount; ++i)
        QVERIFY2(entryIsEmpty(db, i), qPrintable(QString::number(i)));
    QCOMPARE(db.sourceName(4), QStringLiteral("Switch 5"));
    QCOMPARE(db.sourceName(26), QStringLiteral("Encoder Decrement"));
}

void TestCDatabase::setModifiedAlwaysEmits()
{
    CDatabase db;
    QSignalSpy spy(&db, &CDatabase::updateView);
    db.setModified(false);
    // The signal comes on every call, even when the flag does not change: three calls give three
    // signals.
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
    // 27 and 38 are the first and last USB control indexes, the first of them one past the last
    // entry.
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

    // Every setter is called with the bad index; none of them may write into any of the 27
    // entries.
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

    QCOMPARE(db.sourceName(index), QString());
    // Reads at an index without an entry give the empty defaults rather than another entry's data.
    QVERIFY(entryIsEmpty(db, index));
    QCOMPARE(db.entry(index).sourceName, QString());
    for (int i = 0; i < CDatabase::kEntryCount; ++i)
        QVERIFY2(entryIsFilled(db, i), qPrintable(QString::number(i)));
}

// CDatabase needs no widgets, so the test runs without a GUI application.
QTEST_GUILESS_MAIN(TestCDatabase)
#include "tst_cdatabase.moc"
