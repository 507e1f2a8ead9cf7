// SPDX-License-Identifier: GPL-3.0-or-later
#include "mapping/keystrokeoutput.h"

#include "mapping/cdatabase.h"
#include "platform/keyinjector.h"

#include <cstdint>

void sendSourceAction(const CDatabase& database, int databaseindex, SourceAction action, KeyInjector& injector)
{
    // An index outside the database sends nothing.
    if (databaseindex < 0 || databaseindex >= CDatabase::kEntryCount)
        return;

    const KeyAction keys = action == SourceAction::Pressed ? database.pressedAction(databaseindex)
                                                           : database.releasedAction(databaseindex);
    // The database doubles as the key table because CDatabase derives from Ckeycodes.
    sendKeyAction(database, keys.key1, keys.key2, keys.key3, keys.order, injector);
}

void sendKeyAction(const Ckeycodes& keys, int key1, int key2, int key3, int order, KeyInjector& injector)
{
    const int k[3] = {key1, key2, key3};
    auto send = [&keys, &injector](int key, bool keyUp) {
        // Key 0 marks an empty slot and is skipped; only the low byte of the key code is sent.
        if (key != 0)
            injector.keyEvent(static_cast<std::uint8_t>(keys.keyCode(key) & 0xFF), keyUp);
    };

    // With keys A, B and 0, PressRelease sends A down, B down, B up, A up. ReleasePress sends B
    // up, A up, A down, B down. Any other order sends nothing.
    switch (order) {
    case PressRelease:
        for (int i = 0; i < 3; ++i)
            send(k[i], false);
        for (int i = 2; i >= 0; --i)
            send(k[i], true);
        break;
    case ReleasePress:
        for (int i = 2; i >= 0; --i)
            send(k[i], true);
        for (int i = 0; i < 3; ++i)
            send(k[i], false);
        break;
    default:
        break;
    }
}
