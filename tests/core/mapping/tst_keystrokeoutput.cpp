// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/mapping/cdatabase.h"
#include "core/mapping/keystrokeoutput.h"

#include "recordingkeyinjector.h"

#include <QTest>

Q_DECLARE_METATYPE(SourceAction)

namespace {

// Key indexes of the key table.
constexpr int kNone = 0;
// The expected events show each key's code, so index 3 sends A2, 4 sends A4, 30 sends 74, 51 sends
// 41 and 69 sends 53.
constexpr int kLCtrl = 3;
constexpr int kLAlt = 4;
constexpr int kF5 = 30;
constexpr int kKeyA = 51;
constexpr int kKeyS = 69;
constexpr int kKeyZ = 76;

// Stores one side's keys and description in entry `index`, so a row can fill either side through
// the same call.
void storeAction(CDatabase& db, int index, SourceAction side, const KeyAction& keys, const QString& description)
{
    if (side == SourceAction::Pressed) {
        db.setPressedAction(keys, index);
        db.setPressedDescription(description, index);
    } else {
        db.setReleasedAction(keys, index);
        db.setReleasedDescription(description, index);
    }
}

// Lets a row give the untested side its own action, so that sending from the wrong side shows up
// in the events.
SourceAction otherSide(SourceAction side)
{
    return side == SourceAction::Pressed ? SourceAction::Released : SourceAction::Pressed;
}

} // namespace

class TestKeystrokeOutput : public QObject
{
    Q_OBJECT

private slots:
    void sendsAction_data();
    void sendsAction();
};

// Order 0 presses the keys in slot order and releases them in reverse. Order 1 first releases in
// reverse and then presses in slot order. Slots holding index 0 are skipped, so F5 alone in the
// third slot gives only "down 74 up 74".
void TestKeystrokeOutput::sendsAction_data()
{
    QTest::addColumn<int>("k1");
    QTest::addColumn<int>("k2");
    QTest::addColumn<int>("k3");
    QTest::addColumn<int>("order");
    QTest::addColumn<int>("storeAt");   // entry that holds the action
    QTest::addColumn<int>("readIndex"); // index the console event asks for
    QTest::addColumn<SourceAction>("side");
    QTest::addColumn<int>("otherKey"); // single key of the entry's other action (0: empty)
    QTest::addColumn<QString>("events");

    const auto pressed = SourceAction::Pressed;
    const auto released = SourceAction::Released;

    QTest::newRow("Ctrl+S press-release")
        << kLCtrl << kNone << kKeyS << 0 << 4 << 4 << pressed << kKeyZ << "down A2 down 53 up 53 up A2";
    QTest::newRow("Ctrl+S release-press")
        << kLCtrl << kNone << kKeyS << 1 << 4 << 4 << pressed << kKeyZ << "up 53 up A2 down A2 down 53";
    QTest::newRow("F5 alone in third place")
        << kNone << kNone << kF5 << 0 << 4 << 4 << pressed << kKeyZ << "down 74 up 74";
    QTest::newRow("no keys, order 0") << kNone << kNone << kNone << 0 << 4 << 4 << pressed << kKeyZ << "";
    QTest::newRow("no keys, order 1") << kNone << kNone << kNone << 1 << 4 << 4 << released << kKeyZ << "";
    QTest::newRow("key listed twice is sent twice")
        << kLAlt << kKeyA << kKeyA << 0 << 4 << 4 << pressed << kNone << "down A4 down 41 down 41 up 41 up 41 up A4";
    QTest::newRow("all three keys release-press")
        << kLAlt << kLCtrl << kF5 << 1 << 4 << 4 << released << kNone << "up 74 up A2 up A4 down A4 down A2 down 74";
    // Skipping goes by index 0, not by code 0: index 200 has no table entry and looks up to code
    // 0, yet it is still sent, as 00.
    QTest::newRow("key outside the table sent as code 0")
        << 200 << kNone << kNone << 0 << 4 << 4 << pressed << kNone << "down 00 up 00";
    QTest::newRow("order 2 sends nothing") << kLCtrl << kNone << kKeyS << 2 << 4 << 4 << pressed << kNone << "";
    // The action sits in entry 26, but this row and the next two read indexes 27, 38 and -1, which
    // have no entry and send nothing.
    QTest::newRow("index 27 has no entry") << kLCtrl << kNone << kKeyS << 0 << 26 << 27 << pressed << kNone << "";
    QTest::newRow("index 38 has no entry") << kLCtrl << kNone << kKeyS << 0 << 26 << 38 << released << kNone << "";
    QTest::newRow("index -1 has no entry") << kLCtrl << kNone << kKeyS << 0 << 0 << -1 << pressed << kNone << "";
    QTest::newRow("released sent while pressed is empty")
        << kNone << kF5 << kNone << 0 << 7 << 7 << released << kNone << "down 74 up 74";
    QTest::newRow("pressed sent while released is empty")
        << kNone << kF5 << kNone << 0 << 7 << 7 << pressed << kNone << "down 74 up 74";
    // The pressed side holds KEY_Z, and only the released side's KEY_A (41) may come out.
    QTest::newRow("released ignores the pressed action")
        << kKeyA << kNone << kNone << 0 << 7 << 7 << released << kKeyZ << "down 41 up 41";
    QTest::newRow("encoder decrement pressed")
        << kLCtrl << kF5 << kNone << 0 << 26 << 26 << pressed << kKeyZ << "down A2 down 74 up 74 up A2";
}

void TestKeystrokeOutput::sendsAction()
{
    QFETCH(int, k1);
    QFETCH(int, k2);
    QFETCH(int, k3);
    QFETCH(int, order);
    QFETCH(int, storeAt);
    QFETCH(int, readIndex);
    QFETCH(SourceAction, side);
    QFETCH(int, otherKey);
    QFETCH(QString, events);

    CDatabase db;
    RecordingKeyInjector injector;
    // The other side gets a different key in most rows, so a send that read the wrong side would
    // change the events.
    if (order == PressRelease || order == ReleasePress) {
        storeAction(db, storeAt, side, {k1, k2, k3, static_cast<KeyOrder>(order)}, QStringLiteral("Play"));
        storeAction(db, storeAt, otherSide(side), {otherKey, kNone, kNone, PressRelease}, QStringLiteral("Other"));
        sendSourceAction(db, readIndex, side, injector);
    } else {
        // The database stores only 0 and 1, so other orders reach only the procedure itself.
        sendKeyAction(db, k1, k2, k3, order, injector);
    }

    QCOMPARE(injector.toString(), events);
    // At most three keys, each pressed and released once, give at most six events.
    QVERIFY(injector.events.size() <= 6);
    // The whole action in one call, so that the backend can deliver it in one piece; nothing at
    // all for an action without keys.
    const QVector<int> oneCall{injector.events.size()};
    QCOMPARE(injector.calls, injector.events.isEmpty() ? QVector<int>() : oneCall);
}

QTEST_GUILESS_MAIN(TestKeystrokeOutput)
#include "tst_keystrokeoutput.moc"
