// SPDX-License-Identifier: GPL-3.0-or-later
// Native key numbers to key table keys, and the recording of a combination from key presses and
// releases.
#include "core/keyboard/windowsnativekeyreader.h"
#include "core/mapping/ckeycodes.h"
#include "core/mapping/keyrecording.h"
#include "core/mapping/nativekeys.h"

#include <QtTest>

namespace {

// The key table name of a recognised key, else "not: <label>".
QString describe(const NativeKey& key)
{
    // Index 0 counts as not recognised, so the row sees the key's label instead of the table name
    // "none".
    return key.keyIndex != 0 ? Ckeycodes().keyName(key.keyIndex) : QStringLiteral("not: ") + key.label;
}

// A few keys by the keysym their key gives without modifiers; the keysym is also the key's code.
NativeKey keyOf(const QString& name)
{
    static const QHash<QString, quint32> keysyms{
        {QStringLiteral("LCtrl"), 0xffe3}, {QStringLiteral("RCtrl"), 0xffe4}, {QStringLiteral("LShift"), 0xffe1},
        {QStringLiteral("LAlt"), 0xffe9},  {QStringLiteral("AltGr"), 0xfe03}, {QStringLiteral("Esc"), 0xff1b},
        {QStringLiteral("F5"), 0xffc2},    {QStringLiteral("q"), 0x71},       {QStringLiteral("s"), 0x73},
        {QStringLiteral("KP1"), 0xff9c},   {QStringLiteral("Enter"), 0xff0d}};
    // An unknown name gives keysym 0 and therefore code 0, which recording() fails on before it
    // uses the key.
    const quint32 keysym = keysyms.value(name);
    // The keysym serves as both the code and the base keysym, and the shifted keysym is given as
    // 0.
    return NativeKeys::fromKeysyms(keysym, keysym, 0);
}

} // namespace

class tst_NativeKeys : public QObject
{
    Q_OBJECT

private slots:
    void keysyms_data();
    void keysyms();
    void windowsKeys_data();
    void windowsKeys();
    void recording_data();
    void recording();
};

// Each row gives the keysym a key produces without and with Shift. A key is found when either of
// the two names a table key: in the French digit row the base 0x26 matches nothing and the shifted
// 0x31 gives KEY_1, while the Num Lock rows give Numpad 1 whichever way round the pair comes.
void tst_NativeKeys::keysyms_data()
{
    QTest::addColumn<quint32>("base");
    QTest::addColumn<quint32>("shifted");
    QTest::addColumn<QString>("key");

    QTest::newRow("left Ctrl") << 0xffe3u << 0xffe3u << "L_Ctrl";
    QTest::newRow("right Ctrl") << 0xffe4u << 0xffe4u << "R_Ctrl";
    QTest::newRow("right Shift") << 0xffe2u << 0xffe2u << "R_Shift";
    QTest::newRow("right Alt, US") << 0xffeau << 0xffeau << "R_Alt";
    QTest::newRow("left Alt gives Meta with Shift") << 0xffe9u << 0xffe7u << "L_Alt";
    // AltGr is not folded into R_Alt; it stays unrecognised under its own label.
    QTest::newRow("right Alt as AltGr") << 0xfe03u << 0xfe03u << "not: AltGr";
    QTest::newRow("left Super") << 0xffebu << 0xffebu << "L_Win";
    QTest::newRow("Enter") << 0xff0du << 0xff0du << "Enter";
    // Keypad Enter is not folded into Enter, and the table has no entry for it.
    QTest::newRow("keypad Enter") << 0xff8du << 0xff8du << "not: Numpad Enter";
    QTest::newRow("letter, shifted is upper case") << 0x7au << 0x5au << "KEY_Z";
    QTest::newRow("digit; Shift types a sign") << 0x31u << 0x21u << "KEY_1";
    QTest::newRow("French digit row: the digit needs Shift") << 0x26u << 0x31u << "KEY_1";
    QTest::newRow("US equals key is the plus key") << 0x3du << 0x2bu << "+";
    QTest::newRow("German plus key") << 0x2bu << 0x2au << "+";
    QTest::newRow("minus") << 0x2du << 0x5fu << "-";
    QTest::newRow("keypad 1, Num Lock off") << 0xff9cu << 0xffb1u << "Numpad 1";
    QTest::newRow("keypad 1, Num Lock on") << 0xffb1u << 0xff9cu << "Numpad 1";
    QTest::newRow("keypad 5 without Num Lock") << 0xff9du << 0xffb5u << "Numpad 5";
    QTest::newRow("main row End") << 0xff57u << 0xff57u << "End";
    QTest::newRow("keypad minus") << 0xffadu << 0xffadu << "Numpad -";
    QTest::newRow("German keypad comma") << 0xff9fu << 0xffacu << "Numpad .";
    QTest::newRow("F12") << 0xffc9u << 0xffc9u << "F12";
    QTest::newRow("F13") << 0xffcau << 0xffcau << "not: F13";
    QTest::newRow("Shift+Tab") << 0xff09u << 0xfe20u << "Tab";
    QTest::newRow("German sharp s") << 0xdfu << 0x3fu << "not: ß";
    QTest::newRow("German a umlaut") << 0xe4u << 0xc4u << "not: Ä";
    // A keysym with no readable character is labelled by its number in four hex digits, as in the
    // "no symbol at all" row.
    QTest::newRow("Cyrillic letter") << 0x6c9u << 0x6e9u << "not: key 0x06c9";
    // A Unicode keysym is labelled by the character it types, even with no shifted keysym.
    QTest::newRow("Unicode keysym") << 0x10020acu << 0u << "not: €";
    QTest::newRow("Caps Lock") << 0xffe5u << 0xffe5u << "not: Caps Lock";
    QTest::newRow("no symbol at all") << 0u << 0u << "not: key 0x0000";
}

void tst_NativeKeys::keysyms()
{
    QFETCH(quint32, base);
    QFETCH(quint32, shifted);
    QFETCH(QString, key);
    QCOMPARE(describe(NativeKeys::fromKeysyms(42, base, shifted)), key);
    // The code passes through unchanged whatever the keysyms resolve to.
    QCOMPARE(NativeKeys::fromKeysyms(42, base, shifted).code, 42u);
}

// The 0x100 bit of the scan code marks an extended key, and it tells right Ctrl from left even
// without kExtendedModifier. Right Shift has no extended bit and is told apart by its scan code
// alone.
void tst_NativeKeys::windowsKeys_data()
{
    QTest::addColumn<quint32>("scanCode");
    QTest::addColumn<quint32>("virtualKey");
    QTest::addColumn<quint32>("modifiers");
    QTest::addColumn<QString>("key");

    constexpr quint32 ext = WindowsNativeKeyReader::kExtendedModifier;
    QTest::newRow("left Ctrl") << 0x1du << 0x11u << 0u << "L_Ctrl";
    QTest::newRow("right Ctrl") << 0x11du << 0x11u << ext << "R_Ctrl";
    QTest::newRow("right Ctrl, flag in the scan code only") << 0x11du << 0x11u << 0u << "R_Ctrl";
    QTest::newRow("left Shift") << 0x2au << 0x10u << 0u << "L_Shift";
    QTest::newRow("right Shift (no extended flag)") << 0x36u << 0x10u << 0u << "R_Shift";
    QTest::newRow("left Alt") << 0x38u << 0x12u << 0u << "L_Alt";
    QTest::newRow("right Alt") << 0x138u << 0x12u << ext << "R_Alt";
    QTest::newRow("left Win") << 0x15bu << 0x5bu << ext << "L_Win";
    QTest::newRow("Enter") << 0x1cu << 0x0du << 0u << "Enter";
    QTest::newRow("keypad Enter") << 0x11cu << 0x0du << ext << "not: Numpad Enter";
    QTest::newRow("Home") << 0x147u << 0x24u << ext << "Home";
    // Without Num Lock, keypad 7 sends the same virtual key as Home (0x24). Only the scan code,
    // 0x47 against 0x147, separates them, and the same holds for keypad decimal against Delete.
    QTest::newRow("keypad 7 without Num Lock") << 0x47u << 0x24u << 0u << "Numpad 7";
    QTest::newRow("keypad 5 without Num Lock") << 0x4cu << 0x0cu << 0u << "Numpad 5";
    QTest::newRow("Delete") << 0x153u << 0x2eu << ext << "Delete";
    QTest::newRow("keypad decimal without Num Lock") << 0x53u << 0x2eu << 0u << "Numpad .";
    QTest::newRow("keypad 7") << 0x47u << 0x67u << 0u << "Numpad 7";
    QTest::newRow("keypad divide") << 0x135u << 0x6fu << ext << "Numpad /";
    QTest::newRow("Z") << 0x2cu << 0x5au << 0u << "KEY_Z";
    QTest::newRow("F5") << 0x3fu << 0x74u << 0u << "F5";
    QTest::newRow("plus key") << 0x1bu << 0xbbu << 0u << "+";
    QTest::newRow("Caps Lock") << 0x3au << 0x14u << 0u << "not: Caps Lock";
    // An unrecognised virtual key is labelled by its number in hex.
    QTest::newRow("OEM key") << 0x27u << 0xbau << 0u << "not: key 0xba";
}

void tst_NativeKeys::windowsKeys()
{
    QFETCH(quint32, scanCode);
    QFETCH(quint32, virtualKey);
    QFETCH(quint32, modifiers);
    QFETCH(QString, key);
    const WindowsNativeKeyReader reader;
    QCOMPARE(describe(reader.identify(scanCode, virtualKey, modifiers)), key);
}

// A finished recording lists the three key slots by name, modifiers first in press order and then
// the other keys. Recording ends only when every key pressed since the start is up again. A
// release of a key held before the start is ignored, and a key pressed twice is kept once. Esc
// alone cancels, but with a modifier it is an ordinary key. A fourth key, or a key outside the
// table, gives a verdict that carries the whole combination.
void tst_NativeKeys::recording_data()
{
    QTest::addColumn<QString>("events"); // "+key" presses, "-key" releases
    QTest::addColumn<QString>("outcome");

    QTest::newRow("Ctrl+S") << "+LCtrl +s -s -LCtrl"
                            << "L_Ctrl KEY_S none";
    QTest::newRow("modifiers first, in press order") << "+F5 +LShift +LCtrl -F5 -LCtrl -LShift"
                                                     << "L_Shift L_Ctrl F5";
    QTest::newRow("left and right Ctrl") << "+RCtrl +LCtrl -LCtrl -RCtrl"
                                         << "R_Ctrl L_Ctrl none";
    QTest::newRow("a modifier alone") << "+LCtrl -LCtrl"
                                      << "L_Ctrl none none";
    QTest::newRow("ends only with the last key") << "+LCtrl +s -s"
                                                 << "recording";
    QTest::newRow("a key pressed again counts once") << "+LCtrl +s -s +s -s -LCtrl"
                                                     << "L_Ctrl KEY_S none";
    QTest::newRow("release of a key held before the start") << "-Enter +KP1 -KP1"
                                                            << "Numpad 1 none none";
    QTest::newRow("Esc alone cancels") << "+Esc"
                                       << "cancelled";
    QTest::newRow("Esc with a modifier is a key") << "+LCtrl +Esc -Esc -LCtrl"
                                                  << "L_Ctrl Esc none";
    QTest::newRow("key outside the table") << "+AltGr +q -q -AltGr"
                                           << "not in table: AltGr+Q";
    // q is still down, so the not-in-table verdict waits even though AltGr is up.
    QTest::newRow("outside the table, ends when all are up") << "+AltGr +q -AltGr"
                                                             << "recording";
    QTest::newRow("four keys") << "+LCtrl +LAlt +LShift +s -s -LShift -LAlt -LCtrl"
                               << "too many: L_Ctrl+L_Alt+L_Shift+S";
}

void tst_NativeKeys::recording()
{
    QFETCH(QString, events);
    QFETCH(QString, outcome);

    KeyRecording recording;
    for (const QString& event : events.split(QLatin1Char(' '))) {
        // Drops the leading + or - to get the name that keyOf knows.
        const NativeKey key = keyOf(event.mid(1));
        // A misspelt name would give code 0 and silently test something else, so the row fails
        // with the token as the message.
        QVERIFY2(key.code != 0, qPrintable(event));
        // Presses pass the whole NativeKey, and releases pass only its code.
        if (event.startsWith(QLatin1Char('+')))
            recording.press(key);
        else
            recording.release(key.code);
    }

    QString seen;
    // The switch has no default, so every state must map to a string the rows can name.
    switch (recording.state()) {
    case KeyRecording::State::Recording:
        seen = QStringLiteral("recording");
        break;
    case KeyRecording::State::Finished: {
        const Ckeycodes table;
        const KeyAction keys = recording.keys();
        // Empty slots print as "none", the name of index 0.
        seen = QStringList{table.keyName(keys.key1), table.keyName(keys.key2), table.keyName(keys.key3)}.join(
            QLatin1Char(' '));
        break;
    }
    case KeyRecording::State::Cancelled:
        seen = QStringLiteral("cancelled");
        break;
    case KeyRecording::State::NotInTable:
        // combination() gives the recorded keys joined by "+", and the not-in-table and too-many
        // rows compare against that text.
        seen = QStringLiteral("not in table: ") + recording.combination();
        break;
    case KeyRecording::State::TooManyKeys:
        seen = QStringLiteral("too many: ") + recording.combination();
        break;
    }
    QCOMPARE(seen, outcome);
}

QTEST_GUILESS_MAIN(tst_NativeKeys)
#include "tst_nativekeys.moc"
