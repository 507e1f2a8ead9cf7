// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/mapping/ckeycodes.h"

#include <QCoreApplication>

// The names are those of the user's language (the key caps of its keyboards), looked up when the
// table is made; the letter and digit keys keep their KEY_ names in every language.
Ckeycodes::Ckeycodes()
{
    // `index` grows by one per add() call, so the order of the calls below fixes each key's index.
    // Stored mappings hold those indexes, so inserting or moving a call changes which key they
    // send.
    int index = 0;
    auto add = [this, &index](const QString& name, qint32 code) { keys[index++] = KeyEntry{name, code}; };

    // Index 0, "none", has code 0. Callers treat key index 0 as "no key".
    add(QCoreApplication::translate("Ckeycodes", "none"), 0x00);
    add(QCoreApplication::translate("Ckeycodes", "Esc"), 0x1B);
    add(QCoreApplication::translate("Ckeycodes", "Tab"), 0x09);
    // Left and right modifiers keep their own codes so that the playout software can tell them apart.
    add(QCoreApplication::translate("Ckeycodes", "L_Ctrl"), 0xA2);
    add(QCoreApplication::translate("Ckeycodes", "L_Alt"), 0xA4);
    add(QCoreApplication::translate("Ckeycodes", "L_Shift"), 0xA0);
    add(QCoreApplication::translate("Ckeycodes", "L_Win"), 0x5B);
    add(QCoreApplication::translate("Ckeycodes", "R_Ctrl"), 0xA3);
    add(QCoreApplication::translate("Ckeycodes", "R_Alt"), 0xA5);
    add(QCoreApplication::translate("Ckeycodes", "R_Shift"), 0xA1);
    add(QCoreApplication::translate("Ckeycodes", "R_Win"), 0x5C);
    add(QCoreApplication::translate("Ckeycodes", "Space"), 0x20);
    add(QCoreApplication::translate("Ckeycodes", "Enter"), 0x0D);
    add(QCoreApplication::translate("Ckeycodes", "Arrow Left"), 0x25);
    add(QCoreApplication::translate("Ckeycodes", "Arrow Right"), 0x27);
    add(QCoreApplication::translate("Ckeycodes", "Arrow Up"), 0x26);
    add(QCoreApplication::translate("Ckeycodes", "Arrow Down"), 0x28);
    add(QCoreApplication::translate("Ckeycodes", "Scroll Lock"), 0x91);
    add(QCoreApplication::translate("Ckeycodes", "Print Screen"), 0x2C);
    add(QCoreApplication::translate("Ckeycodes", "Insert"), 0x2D);
    add(QCoreApplication::translate("Ckeycodes", "Pause/Break"), 0x13);
    add(QCoreApplication::translate("Ckeycodes", "Home"), 0x24);
    add(QCoreApplication::translate("Ckeycodes", "End"), 0x23);
    add(QCoreApplication::translate("Ckeycodes", "Delete"), 0x2E);
    add(QCoreApplication::translate("Ckeycodes", "Page Up"), 0x21);
    add(QCoreApplication::translate("Ckeycodes", "Page Down"), 0x22);
    // F1..F12 take codes 0x70..0x7B (F12: 0x70 + 12 - 1 = 0x7B). Their names are not translated.
    for (int f = 1; f <= 12; ++f)
        add(QStringLiteral("F%1").arg(f), 0x70 + f - 1);
    // The Windows virtual-key codes of the digit keys equal the digits' ASCII codes, so '0'..'9'
    // give 0x30..0x39.
    for (char digit = '0'; digit <= '9'; ++digit)
        add(QStringLiteral("KEY_") + QLatin1Char(digit), digit);
    // The main keyboard's minus and plus/equals keys, not the keypad's.
    add(QStringLiteral("-"), 0xBD);
    add(QStringLiteral("+"), 0xBB);
    add(QCoreApplication::translate("Ckeycodes", "Backspace"), 0x08);
    // Likewise the letter keys' codes are the ASCII capitals, 0x41..0x5A.
    for (char letter = 'A'; letter <= 'Z'; ++letter)
        add(QStringLiteral("KEY_") + QLatin1Char(letter), letter);
    // Numpad 0..9 take the consecutive codes 0x60..0x69.
    for (int digit = 0; digit <= 9; ++digit)
        add(QCoreApplication::translate("Ckeycodes", "Numpad %1").arg(digit), 0x60 + digit);
    add(QCoreApplication::translate("Ckeycodes", "Numpad /"), 0x6F);
    add(QCoreApplication::translate("Ckeycodes", "Numpad *"), 0x6A);
    add(QCoreApplication::translate("Ckeycodes", "Numpad -"), 0x6D);
    add(QCoreApplication::translate("Ckeycodes", "Numpad +"), 0x6B);
    add(QCoreApplication::translate("Ckeycodes", "Numpad ."), 0x6E);
    // The calls add 26 named keys, 12 function keys, 10 digits, the minus, plus and Backspace
    // keys, 26 letters, 10 numpad digits and 5 numpad operators, 92 in all. Debug builds check
    // that total here.
    Q_ASSERT(index == kKeyCount);
}

QString Ckeycodes::keyName(int index) const
{
    // Negative or too-large indexes yield the empty text instead of reading outside the table.
    if (index < 0 || index >= kKeyCount)
        return QString();
    return keys[index].name;
}

int Ckeycodes::keyCode(int index) const
{
    if (index < 0 || index >= kKeyCount)
        return 0;
    return keys[index].code;
}

QString Ckeycodes::nameForCode(int code) const
{
    // A linear scan of the 92 entries. No code appears twice in the table, so the first match is
    // the only one; nameForCode(0) gives the translated "none".
    for (const KeyEntry& key : keys) {
        if (key.code == code)
            return key.name;
    }
    return QString();
}

int Ckeycodes::codeForName(const QString& name) const
{
    // The comparison is exact and in the user's language. An unknown name yields 0, the same
    // answer as "none".
    for (const KeyEntry& key : keys) {
        if (key.name == name)
            return key.code;
    }
    return 0;
}
