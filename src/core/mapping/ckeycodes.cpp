// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/mapping/ckeycodes.h"

Ckeycodes::Ckeycodes()
{
    int index = 0;
    auto add = [this, &index](const QString& name, qint32 code) { keys[index++] = KeyEntry{name, code}; };

    add(QStringLiteral("none"), 0x00);
    add(QStringLiteral("Esc"), 0x1B);
    add(QStringLiteral("Tab"), 0x09);
    // Left and right modifiers keep their own codes so that the playout software can tell them apart.
    add(QStringLiteral("L_Ctrl"), 0xA2);
    add(QStringLiteral("L_Alt"), 0xA4);
    add(QStringLiteral("L_Shift"), 0xA0);
    add(QStringLiteral("L_Win"), 0x5B);
    add(QStringLiteral("R_Ctrl"), 0xA3);
    add(QStringLiteral("R_Alt"), 0xA5);
    add(QStringLiteral("R_Shift"), 0xA1);
    add(QStringLiteral("R_Win"), 0x5C);
    add(QStringLiteral("Space"), 0x20);
    add(QStringLiteral("Enter"), 0x0D);
    add(QStringLiteral("Arrow Left"), 0x25);
    add(QStringLiteral("Arrow Right"), 0x27);
    add(QStringLiteral("Arrow Up"), 0x26);
    add(QStringLiteral("Arrow Down"), 0x28);
    add(QStringLiteral("Scroll Lock"), 0x91);
    add(QStringLiteral("Print Screen"), 0x2C);
    add(QStringLiteral("Insert"), 0x2D);
    add(QStringLiteral("Pause/Break"), 0x13);
    add(QStringLiteral("Home"), 0x24);
    add(QStringLiteral("End"), 0x23);
    add(QStringLiteral("Delete"), 0x2E);
    add(QStringLiteral("Page Up"), 0x21);
    add(QStringLiteral("Page Down"), 0x22);
    for (int f = 1; f <= 12; ++f)
        add(QStringLiteral("F%1").arg(f), 0x70 + f - 1);
    for (char digit = '0'; digit <= '9'; ++digit)
        add(QStringLiteral("KEY_") + QLatin1Char(digit), digit);
    // The main keyboard's minus and plus/equals keys, not the keypad's.
    add(QStringLiteral("-"), 0xBD);
    add(QStringLiteral("+"), 0xBB);
    add(QStringLiteral("Backspace"), 0x08);
    for (char letter = 'A'; letter <= 'Z'; ++letter)
        add(QStringLiteral("KEY_") + QLatin1Char(letter), letter);
    for (int digit = 0; digit <= 9; ++digit)
        add(QStringLiteral("Numpad %1").arg(digit), 0x60 + digit);
    add(QStringLiteral("Numpad /"), 0x6F);
    add(QStringLiteral("Numpad *"), 0x6A);
    add(QStringLiteral("Numpad -"), 0x6D);
    add(QStringLiteral("Numpad +"), 0x6B);
    add(QStringLiteral("Numpad ."), 0x6E);
    Q_ASSERT(index == kKeyCount);
}

QString Ckeycodes::keyName(int index) const
{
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
    for (const KeyEntry& key : keys) {
        if (key.code == code)
            return key.name;
    }
    return QString();
}

int Ckeycodes::codeForName(const QString& name) const
{
    for (const KeyEntry& key : keys) {
        if (key.name == name)
            return key.code;
    }
    return 0;
}
