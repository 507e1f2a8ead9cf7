// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/mapping/keystrokeoutput.h"

#include "core/keyboard/keyinjector.h"
#include "core/mapping/cdatabase.h"
#include "core/mapping/controlsources.h"

#include <cstddef>
#include <cstdint>

void sendSourceAction(const CDatabase& database, int databaseindex, SourceAction action, KeyInjector& injector)
{
    // Indexes 27..38, the USB channel controls, have no entry, so nothing is sent for them.
    if (!ControlSources::isEntryIndex(databaseindex))
        return;

    const KeyAction keys = action == SourceAction::Pressed ? database.pressedAction(databaseindex)
                                                           : database.releasedAction(databaseindex);
    // The database also serves as the key table that turns key indexes into codes.
    sendKeyAction(database, keys.key1, keys.key2, keys.key3, keys.order, injector);
}

void sendKeyAction(const Ckeycodes& keys, int key1, int key2, int key3, int order, KeyInjector& injector)
{
    const int k[3] = {key1, key2, key3};
    // The whole action goes to the backend in one call, so that it reaches the system in one piece.
    KeyEvent events[6];
    std::size_t count = 0;
    auto add = [&](int key, bool keyUp) {
        // Key index 0 ("none") is skipped, so an action of L_Ctrl, none, C sends four events.
        if (key != 0)
            events[count++] = {static_cast<std::uint8_t>(keys.keyCode(key) & 0xFF), keyUp};
    };

    switch (order) {
    // Downs are sent as key1, key2, key3 and ups as key3, key2, key1, so the keys come up in the
    // reverse of the order they went down.
    case PressRelease:
        for (int i = 0; i < 3; ++i)
            add(k[i], false);
        for (int i = 2; i >= 0; --i)
            add(k[i], true);
        break;
    // Ups come first and downs last, so this action leaves its keys held until the source's other
    // action releases them.
    case ReleasePress:
        for (int i = 2; i >= 0; --i)
            add(k[i], true);
        for (int i = 0; i < 3; ++i)
            add(k[i], false);
        break;
    // Any other order sends nothing.
    default:
        break;
    }
    // An action with no keys makes no call to the backend at all.
    if (count > 0)
        injector.keyEvents(events, count);
}
