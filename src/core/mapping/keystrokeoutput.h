// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

class CDatabase;
class Ckeycodes;
class KeyInjector;

// Which of a source's two actions to send.
enum class SourceAction
{
    Pressed,
    Released
};

// Sends the pressed or released action of database entry `databaseindex` as key events:
//  - PressRelease (0): key-down k1, k2, k3, then key-up k3, k2, k1, so the first key is held
//    longest and the application receives a shortcut; afterwards no key is held;
//  - ReleasePress (1): key-up k3, k2, k1, then key-down k1, k2, k3; the keys stay held until
//    something releases them.
// A key index of 0 is skipped wherever it stands, so an action sends at most six events; each
// event carries the low byte of the key's table code. Any other order value, and an index without
// an entry (the USB channel controls come in as 27..38), send nothing. Entries and codes are read
// at the moment of the call; nothing is remembered between calls. An action's events go to the
// injector in one call (KeyInjector::keyEvents), so that the backend can deliver them in one piece.
void sendSourceAction(const CDatabase& database, int databaseindex, SourceAction action, KeyInjector& injector);

// The procedure above for explicit key indexes and order, with codes looked up in `keys`.
void sendKeyAction(const Ckeycodes& keys, int key1, int key2, int key3, int order, KeyInjector& injector);
