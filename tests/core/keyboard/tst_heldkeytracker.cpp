// SPDX-License-Identifier: GPL-3.0-or-later
// The held-key tracker: what it passes on, what it counts as held, and how it lets go.
#include "core/keyboard/heldkeytracker.h"
#include "core/mapping/ckeycodes.h"
#include "core/mapping/keystrokeoutput.h"
#include "core/mapping/mappingentry.h"
#include "recordingkeyinjector.h"

#include <QtTest>

#include <memory>

namespace {

// "down A2" / "up 53": one key event of a virtual-key code given in hex.
void send(KeyInjector& injector, const QString& events)
{
    for (const QString& event : events.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const QStringList parts = event.trimmed().split(QLatin1Char(' '));
        injector.keyEvent(static_cast<std::uint8_t>(parts.at(1).toUInt(nullptr, 16)), parts.at(0) == "up");
    }
}

} // namespace

class tst_HeldKeyTracker : public QObject
{
    Q_OBJECT

private slots:
    void init();

    void releasePressActionIsLetGo();
    void heldKeys_data();
    void heldKeys();
    void destructorLetsGo();

private:
    RecordingKeyInjector recorder;
    std::unique_ptr<HeldKeyTracker> tracker;
};

void tst_HeldKeyTracker::init()
{
    recorder.events.clear();
    recorder.calls.clear();
    tracker = std::make_unique<HeldKeyTracker>(std::make_unique<ForwardingKeyInjector>(&recorder));
}

void tst_HeldKeyTracker::releasePressActionIsLetGo()
{
    // L_Ctrl (3), none, KEY_S (69), "Release -> Press": both keys stay down afterwards.
    const Ckeycodes keys;
    sendKeyAction(keys, 3, 0, 69, ReleasePress, *tracker);
    QCOMPARE(recorder.toString(), QStringLiteral("up 53 up A2 down A2 down 53"));
    QCOMPARE(tracker->heldKeys(), (std::vector<std::uint8_t>{0xA2, 0x53}));
    // The action reaches the backend as it left the keystroke output: in one call.
    QCOMPARE(recorder.calls, QVector<int>{4});

    recorder.events.clear();
    recorder.calls.clear();
    tracker->releaseHeldKeys();
    QCOMPARE(recorder.toString(), QStringLiteral("up 53 up A2"));
    QCOMPARE(recorder.calls, QVector<int>{2});
    QVERIFY(tracker->heldKeys().empty());

    // Once let go, there is nothing left to release, and the backend is not called at all.
    recorder.events.clear();
    recorder.calls.clear();
    tracker->releaseHeldKeys();
    QCOMPARE(recorder.toString(), QString());
    QVERIFY(recorder.calls.isEmpty());

    // The same action pressed again holds the keys again, and its "Press -> Release" twin
    // leaves nothing held.
    sendKeyAction(keys, 3, 0, 69, ReleasePress, *tracker);
    sendKeyAction(keys, 3, 0, 69, PressRelease, *tracker);
    QVERIFY(tracker->heldKeys().empty());
    QCOMPARE(tracker->name(), std::string("recording"));
}

void tst_HeldKeyTracker::heldKeys_data()
{
    QTest::addColumn<QString>("events");
    QTest::addColumn<QString>("released"); // what releaseHeldKeys sends afterwards

    QTest::newRow("nothing pressed") << QString() << QString();
    QTest::newRow("shortcut typed") << "down A2, down 53, up 53, up A2" << QString();
    QTest::newRow("pressed twice, released once") << "down 53, down 53, up 53" << QString();
    QTest::newRow("released before pressed") << "up 53, up A2" << QString();
    QTest::newRow("three keys, latest first") << "down A2, down A0, down 53"
                                              << "up 53 up A0 up A2";
    QTest::newRow("pressed again becomes the latest") << "down A2, down 53, down A2"
                                                      << "up A2 up 53";
    QTest::newRow("one of two released") << "down A3, down 74, up A3"
                                         << "up 74";
    QTest::newRow("code 0 is no key") << "down 00, down 41"
                                      << "up 41";
}

void tst_HeldKeyTracker::heldKeys()
{
    QFETCH(QString, events);
    QFETCH(QString, released);

    RecordingKeyInjector expected;
    send(expected, events);
    send(*tracker, events);
    // Passed on unchanged and at once.
    QCOMPARE(recorder.toString(), expected.toString());

    recorder.events.clear();
    tracker->releaseHeldKeys();
    QCOMPARE(recorder.toString(), released);
}

void tst_HeldKeyTracker::destructorLetsGo()
{
    send(*tracker, QStringLiteral("up 74, up A1, down A1, down 74"));
    recorder.events.clear();
    tracker.reset();
    QCOMPARE(recorder.toString(), QStringLiteral("up 74 up A1"));
}

QTEST_GUILESS_MAIN(tst_HeldKeyTracker)
#include "tst_heldkeytracker.moc"
