// SPDX-License-Identifier: GPL-3.0-or-later
// Recording on Wayland: the toolkit gives the key's evdev code plus 8, and the reader looks it up
// in the compositor's keymap. Keymaps from the test compositor, German, French and US; then the
// session's reader following the compositor from German to French.
#include "core/mapping/ckeycodes.h"
#include "minicompositor.h"
#include "platform/uinput/waylandnativekeyreader.h"

#include <QTemporaryDir>
#include <QtTest>

#include <linux/input-event-codes.h>

namespace {

// Every code passed to identify is shifted by this amount, and the result's code is expected to
// keep the shifted value rather than the bare evdev one.
constexpr quint32 kEvdevOffset = 8;

// A key the table knows shows by its table name; a key with index 0 shows as "not: " plus the
// label the keymap gave it, so a failure still says what the keymap made of the key, e.g. "not:
// AltGr".
QString describe(const NativeKey& key)
{
    return key.keyIndex != 0 ? Ckeycodes().keyName(key.keyIndex) : QStringLiteral("not: ") + key.label;
}

} // namespace

class tst_WaylandNativeKeys : public QObject
{
    Q_OBJECT

private slots:
    void keysThroughTheKeymap_data();
    void keysThroughTheKeymap();
    void sessionReaderFollowsTheCompositor();
    void textThatIsNoKeymap();
};

void tst_WaylandNativeKeys::keysThroughTheKeymap_data()
{
    QTest::addColumn<QByteArray>("layout");
    QTest::addColumn<int>("evdevCode");
    QTest::addColumn<QString>("key");

    // Each row names a keymap, the physical evdev key pressed, and what it must be identified as;
    // "de Z at US Y" means the German keymap puts Z on the key evdev calls KEY_Y.
    QTest::newRow("us Z") << QByteArray("us") << KEY_Z << "KEY_Z";
    QTest::newRow("de Z at US Y") << QByteArray("de") << KEY_Y << "KEY_Z";
    QTest::newRow("de Y at US Z") << QByteArray("de") << KEY_Z << "KEY_Y";
    QTest::newRow("fr A at US Q") << QByteArray("fr") << KEY_Q << "KEY_A";
    // KEY_1 is still expected here although identify is given only zeros after the code.
    QTest::newRow("fr digit row needs Shift") << QByteArray("fr") << KEY_1 << "KEY_1";
    QTest::newRow("de right Alt is AltGr") << QByteArray("de") << KEY_RIGHTALT << "not: AltGr";
    QTest::newRow("us right Alt") << QByteArray("us") << KEY_RIGHTALT << "R_Alt";
    QTest::newRow("left Ctrl") << QByteArray("de") << KEY_LEFTCTRL << "L_Ctrl";
    QTest::newRow("right Ctrl") << QByteArray("de") << KEY_RIGHTCTRL << "R_Ctrl";
    QTest::newRow("right Shift") << QByteArray("us") << KEY_RIGHTSHIFT << "R_Shift";
    QTest::newRow("F5") << QByteArray("de") << KEY_F5 << "F5";
    QTest::newRow("keypad 7") << QByteArray("us") << KEY_KP7 << "Numpad 7";
    QTest::newRow("main row 7") << QByteArray("us") << KEY_7 << "KEY_7";
    // Keypad Enter, German ß and AltGr have no table entry, so they come back with index 0 and
    // only their label.
    QTest::newRow("keypad Enter") << QByteArray("us") << KEY_KPENTER << "not: Numpad Enter";
    QTest::newRow("Enter") << QByteArray("us") << KEY_ENTER << "Enter";
    QTest::newRow("de plus key") << QByteArray("de") << KEY_RIGHTBRACE << "+";
    QTest::newRow("de sharp s") << QByteArray("de") << KEY_MINUS << "not: ß";
    QTest::newRow("Esc") << QByteArray("us") << KEY_ESC << "Esc";
}

void tst_WaylandNativeKeys::keysThroughTheKeymap()
{
    QFETCH(QByteArray, layout);
    QFETCH(int, evdevCode);
    QFETCH(QString, key);
    std::string problem;
    // Builds a reader straight from keymap text without any connection; on failure it returns null
    // and fills problem, which QVERIFY2 prints.
    const auto reader = WaylandNativeKeyReader::fromText(MiniCompositor::keymapOf(layout).toStdString(), &problem);
    QVERIFY2(reader, problem.c_str());
    const NativeKey identified = reader->identify(evdevCode + kEvdevOffset, 0, 0);
    QCOMPARE(describe(identified), key);
    QCOMPARE(identified.code, evdevCode + kEvdevOffset);
}

void tst_WaylandNativeKeys::sessionReaderFollowsTheCompositor()
{
    QTemporaryDir dir;
    const QString socket = dir.filePath(QStringLiteral("wayland-test"));
    MiniCompositor compositor(socket);
    QVERIFY2(compositor.isListening(), qPrintable(compositor.error()));
    compositor.setKeymap(MiniCompositor::keymapOf("de"));

    const auto reader = WaylandNativeKeyReader::forSession(socket.toStdString());
    QVERIFY(reader);
    QCOMPARE(describe(reader->identify(KEY_Z + kEvdevOffset, 0, 0)), QStringLiteral("KEY_Y"));

    // The user switches to French; the next recording starts with a refresh.
    compositor.setKeymap(MiniCompositor::keymapOf("fr"));
    // QTRY_COMPARE re-evaluates the whole expression, and the comma operator runs refresh before
    // each identify, so the comparison passes once the French keymap has reached the reader; a
    // single refresh could run before the compositor's change arrives.
    QTRY_COMPARE((reader->refresh(), describe(reader->identify(KEY_Q + kEvdevOffset, 0, 0))), QStringLiteral("KEY_A"));
}

void tst_WaylandNativeKeys::textThatIsNoKeymap()
{
    std::string problem;
    // Truncated keymap text must give no reader and a non-empty reason.
    QVERIFY(!WaylandNativeKeyReader::fromText("xkb_keymap { nonsense", &problem));
    QVERIFY(!problem.empty());
}

QTEST_GUILESS_MAIN(tst_WaylandNativeKeys)
#include "tst_waylandnativekeys.moc"
