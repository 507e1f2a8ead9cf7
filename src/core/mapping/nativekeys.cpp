// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/mapping/nativekeys.h"

#include "core/mapping/ckeycodes.h"

#include <QHash>

namespace {

// Keysym values (the X protocol's numbering, which xkbcommon keeps). Written out as data: the
// core includes no X11 header.
namespace Keysym {
constexpr quint32 kSpace = 0x0020;
constexpr quint32 kPlus = 0x002b;
constexpr quint32 kMinus = 0x002d;
constexpr quint32 kEqual = 0x003d;
constexpr quint32 kDigit0 = 0x0030;
constexpr quint32 kUpperA = 0x0041;
constexpr quint32 kLowerA = 0x0061;
constexpr quint32 kIsoLevel3Shift = 0xfe03;
constexpr quint32 kIsoLevel5Shift = 0xfe11;
constexpr quint32 kIsoLeftTab = 0xfe20;
constexpr quint32 kBackSpace = 0xff08;
constexpr quint32 kTab = 0xff09;
constexpr quint32 kReturn = 0xff0d;
constexpr quint32 kPause = 0xff13;
constexpr quint32 kScrollLock = 0xff14;
constexpr quint32 kSysReq = 0xff15;
constexpr quint32 kEscape = 0xff1b;
constexpr quint32 kMultiKey = 0xff20;
constexpr quint32 kHome = 0xff50;
constexpr quint32 kLeft = 0xff51;
constexpr quint32 kUp = 0xff52;
constexpr quint32 kRight = 0xff53;
constexpr quint32 kDown = 0xff54;
constexpr quint32 kPrior = 0xff55;
constexpr quint32 kNext = 0xff56;
constexpr quint32 kEnd = 0xff57;
constexpr quint32 kPrint = 0xff61;
constexpr quint32 kInsert = 0xff63;
constexpr quint32 kMenu = 0xff67;
constexpr quint32 kBreak = 0xff6b;
constexpr quint32 kModeSwitch = 0xff7e;
constexpr quint32 kNumLock = 0xff7f;
constexpr quint32 kKpEnter = 0xff8d;
constexpr quint32 kKpHome = 0xff95;
constexpr quint32 kKpLeft = 0xff96;
constexpr quint32 kKpUp = 0xff97;
constexpr quint32 kKpRight = 0xff98;
constexpr quint32 kKpDown = 0xff99;
constexpr quint32 kKpPrior = 0xff9a;
constexpr quint32 kKpNext = 0xff9b;
constexpr quint32 kKpEnd = 0xff9c;
constexpr quint32 kKpBegin = 0xff9d;
constexpr quint32 kKpInsert = 0xff9e;
constexpr quint32 kKpDelete = 0xff9f;
constexpr quint32 kKpMultiply = 0xffaa;
constexpr quint32 kKpAdd = 0xffab;
constexpr quint32 kKpSeparator = 0xffac;
constexpr quint32 kKpSubtract = 0xffad;
constexpr quint32 kKpDecimal = 0xffae;
constexpr quint32 kKpDivide = 0xffaf;
constexpr quint32 kKp0 = 0xffb0;
constexpr quint32 kF1 = 0xffbe;
constexpr quint32 kF13 = 0xffca;
constexpr quint32 kF35 = 0xffe0;
constexpr quint32 kShiftL = 0xffe1;
constexpr quint32 kShiftR = 0xffe2;
constexpr quint32 kControlL = 0xffe3;
constexpr quint32 kControlR = 0xffe4;
constexpr quint32 kCapsLock = 0xffe5;
constexpr quint32 kMetaL = 0xffe7;
constexpr quint32 kMetaR = 0xffe8;
constexpr quint32 kAltL = 0xffe9;
constexpr quint32 kAltR = 0xffea;
constexpr quint32 kSuperL = 0xffeb;
constexpr quint32 kSuperR = 0xffec;
constexpr quint32 kDelete = 0xffff;
constexpr quint32 kDeadFirst = 0xfe50;
constexpr quint32 kDeadLast = 0xfe93;
constexpr quint32 kUnicodeBase = 0x01000000;
} // namespace Keysym

// Windows virtual-key codes that the table lacks or that need the extended flag.
namespace Vk {
constexpr quint32 kClear = 0x0C;
constexpr quint32 kReturn = 0x0D;
constexpr quint32 kShift = 0x10;
constexpr quint32 kControl = 0x11;
constexpr quint32 kMenu = 0x12;
constexpr quint32 kCapital = 0x14;
constexpr quint32 kPrior = 0x21;
constexpr quint32 kNext = 0x22;
constexpr quint32 kEnd = 0x23;
constexpr quint32 kHome = 0x24;
constexpr quint32 kLeft = 0x25;
constexpr quint32 kUp = 0x26;
constexpr quint32 kRight = 0x27;
constexpr quint32 kDown = 0x28;
constexpr quint32 kInsert = 0x2D;
constexpr quint32 kDelete = 0x2E;
constexpr quint32 kApps = 0x5D;
constexpr quint32 kNumpad0 = 0x60;
constexpr quint32 kDecimal = 0x6E;
constexpr quint32 kF13 = 0x7C;
constexpr quint32 kF24 = 0x87;
constexpr quint32 kNumLock = 0x90;
constexpr quint32 kLShift = 0xA0;
constexpr quint32 kRShift = 0xA1;
constexpr quint32 kLControl = 0xA2;
constexpr quint32 kRControl = 0xA3;
constexpr quint32 kLMenu = 0xA4;
constexpr quint32 kRMenu = 0xA5;
// The scan code of the right Shift key, the only way to tell it from the left one.
constexpr quint32 kRightShiftScanCode = 0x36;
} // namespace Vk

// Builds one Ckeycodes on first use and hands the same one to every lookup in this file, so the
// name and code scans below all read a single table.
const Ckeycodes& keyTable()
{
    static const Ckeycodes table;
    return table;
}

// Key table index of the key named `name`; the names are the table's own and never change.
int indexOf(const QString& name)
{
    // Starts at 1 because index 0 means no key, and returns the first index whose name matches.
    for (int index = 1; index < Ckeycodes::kKeyCount; ++index) {
        if (keyTable().keyName(index) == name)
            return index;
    }
    // Only builds that keep assertions stop here; otherwise the name maps to 0, which the lookups
    // treat as no table key, so the keysym is labelled by labelOfKeysym instead.
    Q_ASSERT_X(false, "NativeKeys", "a name that is not in the key table");
    return 0;
}

// Key table index of the first key sent as Windows virtual key `code`; 0 for none.
int indexOfCode(quint32 code)
{
    // The first index wins, so if two table keys carry the same code, the lower index is the one
    // returned.
    for (int index = 1; index < Ckeycodes::kKeyCount; ++index) {
        if (static_cast<quint32>(keyTable().keyCode(index)) == code)
            return index;
    }
    return 0;
}

// Maps each keysym a key can produce to its table index. Several keysyms share one index:
// Shift+Tab yields ISO_Left_Tab, Meta shares Alt, and SysReq and Break are the shifted Print and
// Pause. A keysym missing here looks up as 0.
QHash<quint32, int> buildKeysymTable()
{
    QHash<quint32, int> table;
    // Each call resolves the name at build time; a keysym added twice keeps its later index.
    auto add = [&table](quint32 keysym, const char* name) { table.insert(keysym, indexOf(QLatin1String(name))); };
    add(Keysym::kEscape, "Esc");
    add(Keysym::kTab, "Tab");
    add(Keysym::kIsoLeftTab, "Tab");
    add(Keysym::kControlL, "L_Ctrl");
    add(Keysym::kAltL, "L_Alt");
    add(Keysym::kMetaL, "L_Alt");
    add(Keysym::kShiftL, "L_Shift");
    add(Keysym::kSuperL, "L_Win");
    add(Keysym::kControlR, "R_Ctrl");
    add(Keysym::kAltR, "R_Alt");
    add(Keysym::kMetaR, "R_Alt");
    add(Keysym::kShiftR, "R_Shift");
    add(Keysym::kSuperR, "R_Win");
    add(Keysym::kSpace, "Space");
    add(Keysym::kReturn, "Enter");
    add(Keysym::kLeft, "Arrow Left");
    add(Keysym::kRight, "Arrow Right");
    add(Keysym::kUp, "Arrow Up");
    add(Keysym::kDown, "Arrow Down");
    add(Keysym::kScrollLock, "Scroll Lock");
    add(Keysym::kPrint, "Print Screen");
    add(Keysym::kSysReq, "Print Screen");
    add(Keysym::kInsert, "Insert");
    add(Keysym::kPause, "Pause/Break");
    add(Keysym::kBreak, "Pause/Break");
    add(Keysym::kHome, "Home");
    add(Keysym::kEnd, "End");
    add(Keysym::kDelete, "Delete");
    add(Keysym::kPrior, "Page Up");
    add(Keysym::kNext, "Page Down");
    // F1 to F12 have consecutive keysyms: f = 0 gives kF1 and "F1", f = 11 gives kF1 + 11 and
    // "F12".
    for (quint32 f = 0; f < 12; ++f)
        table.insert(Keysym::kF1 + f, indexOf(QStringLiteral("F%1").arg(f + 1)));
    for (quint32 digit = 0; digit < 10; ++digit)
        table.insert(Keysym::kDigit0 + digit, indexOf(QStringLiteral("KEY_%1").arg(digit)));
    add(Keysym::kMinus, "-");
    // The table's "+" is the key that carries plus, or equals where plus needs Shift (US).
    add(Keysym::kPlus, "+");
    add(Keysym::kEqual, "+");
    add(Keysym::kBackSpace, "Backspace");
    // Upper and lower case fall onto one key: letter 16 maps both 0x51 and 0x71 to the index of
    // "KEY_Q".
    for (quint32 letter = 0; letter < 26; ++letter) {
        const int index = indexOf(QStringLiteral("KEY_") + QChar(char16_t(Keysym::kUpperA + letter)));
        table.insert(Keysym::kUpperA + letter, index);
        table.insert(Keysym::kLowerA + letter, index);
    }
    // The keypad's digits, with Num Lock on and off: the key is the same.
    for (quint32 digit = 0; digit < 10; ++digit)
        table.insert(Keysym::kKp0 + digit, indexOf(QStringLiteral("Numpad %1").arg(digit)));
    // The keysym each keypad digit key gives without Num Lock, by digit: withoutNumLock[7] is
    // KP_Home, so KP_Home reads as "Numpad 7" just as KP_7 does.
    const quint32 withoutNumLock[10] = {Keysym::kKpInsert, Keysym::kKpEnd,   Keysym::kKpDown,  Keysym::kKpNext,
                                        Keysym::kKpLeft,   Keysym::kKpBegin, Keysym::kKpRight, Keysym::kKpHome,
                                        Keysym::kKpUp,     Keysym::kKpPrior};
    for (int digit = 0; digit < 10; ++digit)
        table.insert(withoutNumLock[digit], indexOf(QStringLiteral("Numpad %1").arg(digit)));
    add(Keysym::kKpDivide, "Numpad /");
    add(Keysym::kKpMultiply, "Numpad *");
    add(Keysym::kKpSubtract, "Numpad -");
    add(Keysym::kKpAdd, "Numpad +");
    add(Keysym::kKpDecimal, "Numpad .");
    // Layouts with a decimal comma (German) put a separator on the same key.
    add(Keysym::kKpSeparator, "Numpad .");
    // KP_Delete is what the keypad's decimal key gives without Num Lock.
    add(Keysym::kKpDelete, "Numpad .");
    return table;
}

int tableIndexOfKeysym(quint32 keysym)
{
    // Built on the first lookup and kept for the life of the program.
    static const QHash<quint32, int> table = buildKeysymTable();
    return table.value(keysym, 0);
}

// A name for a key the table lacks, so that the user learns which key it was.
QString labelOfKeysym(quint32 keysym)
{
    // Only reached for keysyms with no table key, to give the user a readable name.
    switch (keysym) {
    case Keysym::kIsoLevel3Shift:
    case Keysym::kModeSwitch:
        return QStringLiteral("AltGr");
    case Keysym::kIsoLevel5Shift:
        return QStringLiteral("Level5");
    case Keysym::kKpEnter:
        return QStringLiteral("Numpad Enter");
    case Keysym::kCapsLock:
        return QStringLiteral("Caps Lock");
    case Keysym::kNumLock:
        return QStringLiteral("Num Lock");
    case Keysym::kMenu:
        return QStringLiteral("Menu");
    case Keysym::kMultiKey:
        return QStringLiteral("Compose");
    default:
        break;
    }
    if (keysym >= Keysym::kF13 && keysym <= Keysym::kF35)
        return QStringLiteral("F%1").arg(keysym - Keysym::kF1 + 1);
    if (keysym >= Keysym::kDeadFirst && keysym <= Keysym::kDeadLast)
        return QStringLiteral("dead key 0x%1").arg(keysym, 4, 16, QLatin1Char('0'));
    // Latin-1 keysyms are their own code points, the others of Unicode are offset.
    char32_t character = 0;
    // Printable ASCII and Latin-1 are their own code points; space and the no-break space are left
    // out of these ranges.
    if ((keysym >= 0x21 && keysym <= 0x7e) || (keysym >= 0xa1 && keysym <= 0xff))
        character = keysym;
    else if (keysym > Keysym::kUnicodeBase && keysym <= Keysym::kUnicodeBase + 0x10ffff)
        character = keysym - Keysym::kUnicodeBase;
    if (character != 0) {
        const QString text = QString::fromUcs4(&character, 1);
        // Upper case is used only when it keeps the length: 0xe9 becomes "É", while "ß", whose
        // upper case is "SS", stays as it is.
        return text.toUpper().size() == text.size() ? text.toUpper() : text;
    }
    return QStringLiteral("key 0x%1").arg(keysym, 4, 16, QLatin1Char('0'));
}

// Only reached when fromWindows found no table key for the virtual key.
QString labelOfWindowsKey(quint32 virtualKey)
{
    switch (virtualKey) {
    case Vk::kReturn:
        // The main Enter key has a table key, so only the extended (keypad) Enter gets here.
        return QStringLiteral("Numpad Enter");
    case Vk::kCapital:
        return QStringLiteral("Caps Lock");
    case Vk::kNumLock:
        return QStringLiteral("Num Lock");
    case Vk::kApps:
        return QStringLiteral("Menu");
    default:
        break;
    }
    if (virtualKey >= Vk::kF13 && virtualKey <= Vk::kF24)
        return QStringLiteral("F%1").arg(virtualKey - Vk::kF13 + 13);
    return QStringLiteral("key 0x%1").arg(virtualKey, 2, 16, QLatin1Char('0'));
}

} // namespace

namespace NativeKeys {

NativeKey fromKeysyms(quint32 code, quint32 base, quint32 shifted)
{
    // The base keysym decides, and the shifted one is tried only if the base one has no table key.
    int index = tableIndexOfKeysym(base);
    if (index == 0)
        index = tableIndexOfKeysym(shifted);
    // With no base keysym (0), the label comes from the shifted one.
    return {code, index, index != 0 ? labelOf(index) : labelOfKeysym(base != 0 ? base : shifted)};
}

NativeKey fromWindows(quint32 scanCode, quint32 virtualKey, bool extended)
{
    // Scan code with its extended bit in the low nine bits, virtual key from bit 16 up, so twin
    // keys get different identities: scan 0x11D with VK_CONTROL 0x11 gives 0x0011011D.
    const quint32 code = (scanCode & 0x1ff) | (virtualKey << 16);
    int index = 0;
    switch (virtualKey) {
    case Vk::kShift:
    case Vk::kLShift:
    case Vk::kRShift:
        // The generic VK_SHIFT does not tell the sides apart; the scan code's low byte 0x36 marks
        // the right Shift.
        index = indexOfCode(virtualKey == Vk::kRShift || (scanCode & 0xff) == Vk::kRightShiftScanCode ? Vk::kRShift
                                                                                                      : Vk::kLShift);
        break;
    case Vk::kControl:
        // The extended flag marks the right Ctrl; the same holds for Alt (VK_MENU) below.
        index = indexOfCode(extended ? Vk::kRControl : Vk::kLControl);
        break;
    case Vk::kMenu:
        index = indexOfCode(extended ? Vk::kRMenu : Vk::kLMenu);
        break;
    case Vk::kReturn:
        // Keypad Enter arrives as an extended VK_RETURN and has no table key, so it is labelled
        // "Numpad Enter".
        index = extended ? 0 : indexOfCode(Vk::kReturn);
        break;
    // Without Num Lock the keypad's digits arrive as the navigation keys, told apart from the
    // navigation block by the missing extended flag.
    case Vk::kInsert:
    case Vk::kEnd:
    case Vk::kDown:
    case Vk::kNext:
    case Vk::kLeft:
    case Vk::kClear:
    case Vk::kRight:
    case Vk::kHome:
    case Vk::kUp:
    case Vk::kPrior:
    case Vk::kDelete: {
        // keypadOrder[d] is the virtual key that keypad digit d sends without Num Lock; the 5 key
        // sends VK_CLEAR.
        static const quint32 keypadOrder[] = {Vk::kInsert, Vk::kEnd,   Vk::kDown, Vk::kNext, Vk::kLeft,
                                              Vk::kClear,  Vk::kRight, Vk::kHome, Vk::kUp,   Vk::kPrior};
        // With the flag set, the key is the navigation block key itself.
        if (extended) {
            index = indexOfCode(virtualKey);
        } else if (virtualKey == Vk::kDelete) {
            // A non-extended Delete is the keypad's decimal key without Num Lock.
            index = indexOfCode(Vk::kDecimal);
        } else {
            // A non-extended VK_HOME sits at position 7, so it maps to VK_NUMPAD0 + 7, the "Numpad
            // 7" key.
            for (quint32 digit = 0; digit < 10; ++digit) {
                if (keypadOrder[digit] == virtualKey)
                    index = indexOfCode(Vk::kNumpad0 + digit);
            }
        }
        break;
    }
    default:
        // Every other key is looked up by its virtual key alone.
        index = indexOfCode(virtualKey);
        break;
    }
    // The virtual key's own label is used only when no table key was found.
    return {code, index, index != 0 ? labelOf(index) : labelOfWindowsKey(virtualKey)};
}

QString labelOf(int keyIndex)
{
    const QString name = keyTable().keyName(keyIndex);
    // "KEY_Q" becomes "Q"; names without the prefix, such as "Numpad 7", are returned unchanged.
    if (name.startsWith(QLatin1String("KEY_")))
        return name.mid(4);
    return name;
}

bool isModifier(int keyIndex)
{
    // L_Ctrl, L_Alt, L_Shift, L_Win, R_Ctrl, R_Alt, R_Shift, R_Win: indexes 3 to 10.
    return keyIndex >= 3 && keyIndex <= 10;
}

} // namespace NativeKeys
