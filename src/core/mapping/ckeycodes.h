// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// One key that a mapping can send: the name the user sees and its Windows virtual-key code.
struct KeyEntry
{
    QString name;
    qint32 code;
};

// The fixed table of the 92 keys a mapping can send. Mappings, preset files and plugin files hold
// positions in this table (key indexes), so the order of the entries is part of stored data and
// must never change. Index 0, "none", is the empty key.
class Ckeycodes
{
public:
    static constexpr int kKeyCount = 92;

    Ckeycodes();

    // Name of the key at `index`; the empty text outside 0..91.
    QString keyName(int index) const;
    // Virtual-key code of the key at `index`; 0 outside 0..91.
    int keyCode(int index) const;
    // Name of the first key (in index order) with `code`; the empty text when there is none.
    QString nameForCode(int code) const;
    // Code of the first key (in index order) named exactly `name`; 0 when there is none.
    int codeForName(const QString& name) const;

private:
    KeyEntry keys[kKeyCount];
};
