// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/x11/xtestkeyinjector.h"

#include <QtGlobal>

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <array>
#include <cstdlib>
#include <optional>
#include <type_traits>

static_assert(std::is_same<KeySym, unsigned long>::value, "the header hands out keysyms as unsigned long");

namespace {

// The keypad's digits and decimal point: their keys type the digit on one level and an editing
// key (Insert, End, Delete...) on the other, and Num Lock chooses between the two.
bool isKeypadDigit(std::uint8_t virtualKey)
{
    return (virtualKey >= 0x60 && virtualKey <= 0x69) || virtualKey == 0x6E;
}

} // namespace

struct XTestKeyInjector::Private
{
    Display* display = nullptr;
    std::array<KeyCode, 256> keycodes{};
    // For each virtual-key code that is down, the keycode its key-down went to. Its key-up must
    // go to that same key even when a layout switch has moved the keysym meanwhile, or the key
    // pressed first would stay down.
    std::array<KeyCode, 256> pressedAs{};
    // The user's Num Lock state while keypad digits are down with Num Lock switched for them.
    std::optional<bool> numLockBefore;

    void loadKeycodes()
    {
        for (unsigned int virtualKey = 0; virtualKey < keycodes.size(); ++virtualKey) {
            keycodes[virtualKey] = 0;
            for (KeySym keysym : keysymCandidates(static_cast<std::uint8_t>(virtualKey))) {
                keycodes[virtualKey] = XKeysymToKeycode(display, keysym);
                if (keycodes[virtualKey] != 0)
                    break;
            }
        }
    }

    // Nothing is selected on this connection, so the only events arriving are the
    // mapping changes that every client gets (a layout switch, for one). Draining
    // them here also keeps the queue from growing.
    void followMappingChanges()
    {
        bool changed = false;
        while (XPending(display) > 0) {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type == MappingNotify && event.xmapping.request != MappingPointer) {
                XRefreshKeyboardMapping(&event.xmapping);
                changed = true;
            }
        }
        if (changed)
            loadKeycodes();
    }

    // A keypad code means its digit whatever the Num Lock state, as on Windows, where the code
    // itself is sent. X sends a key, and the modifiers at the press decide what it types. So
    // before a keypad digit goes down, the keymap is asked whether the key types the digit in
    // the current state; when only the other Num Lock state would, Num Lock is switched for as
    // long as keypad digits are down. Asking the keymap, instead of assuming Num Lock must be
    // on, leaves it alone where switching would not help: layouts whose keypad always types
    // digits, and a Shift held by the same action, which on the usual keymaps selects the
    // editing keys in either state. The switch is an XKB lock request, which sets the modifier
    // state of the core keyboard and all its devices without a key event: the application sees
    // no Num_Lock key. Typing the keysym through a spare keycode instead would rewrite the
    // keymap under every client, and Shift instead of Num Lock would reach it as a modifier.
    void reachKeypadDigit(KeyCode keycode, KeySym digit)
    {
        const unsigned int numLock = XkbKeysymToModifiers(display, XK_Num_Lock);
        XkbStateRec state;
        if (numLock == 0 || XkbGetState(display, XkbUseCoreKbd, &state) != Success)
            return;
        XkbDescPtr keymap = XkbGetMap(display, XkbKeyTypesMask | XkbKeySymsMask, XkbUseCoreKbd);
        if (!keymap)
            return;
        auto typesDigit = [&](unsigned int modifiers) {
            unsigned int consumed = 0;
            KeySym typed = NoSymbol;
            XkbTranslateKeyCode(keymap, keycode, XkbBuildCoreState(modifiers, state.group), &consumed, &typed);
            return typed == digit;
        };
        const bool locked = (state.locked_mods & numLock) != 0;
        const unsigned int switched = locked ? (state.mods & ~numLock) : (state.mods | numLock);
        if (!typesDigit(state.mods) && typesDigit(switched)) {
            if (!numLockBefore)
                numLockBefore = locked;
            XkbLockModifiers(display, XkbUseCoreKbd, numLock, locked ? 0 : numLock);
        }
        XkbFreeKeyboard(keymap, 0, True);
    }

    // Queues one key event on the connection; the caller flushes.
    void send(std::uint8_t virtualKey, bool keyUp)
    {
        KeyCode keycode = keycodes[virtualKey];
        if (keyUp && pressedAs[virtualKey] != 0)
            keycode = pressedAs[virtualKey];
        if (keycode == 0) {
            qDebug("XTest: no key for virtual-key code 0x%02X, %s skipped", virtualKey, keyUp ? "key-up" : "key-down");
            return;
        }
        const bool keypadDigit = isKeypadDigit(virtualKey);
        if (keypadDigit && !keyUp)
            reachKeypadDigit(keycode, static_cast<KeySym>(keysymCandidates(virtualKey).front()));
        XTestFakeKeyEvent(display, keycode, keyUp ? False : True, CurrentTime);
        pressedAs[virtualKey] = keyUp ? 0 : keycode;
        if (keypadDigit && keyUp)
            restoreNumLock();
    }

    // Puts the user's Num Lock state back once no keypad digit is down any more.
    void restoreNumLock()
    {
        if (!numLockBefore)
            return;
        for (unsigned int virtualKey = 0; virtualKey < pressedAs.size(); ++virtualKey) {
            if (pressedAs[virtualKey] != 0 && isKeypadDigit(static_cast<std::uint8_t>(virtualKey)))
                return;
        }
        const unsigned int numLock = XkbKeysymToModifiers(display, XK_Num_Lock);
        if (numLock != 0)
            XkbLockModifiers(display, XkbUseCoreKbd, numLock, *numLockBefore ? numLock : 0);
        numLockBefore.reset();
    }
};

std::unique_ptr<XTestKeyInjector> XTestKeyInjector::open(const char* displayName, std::string* problem)
{
    auto fail = [problem](const std::string& reason) {
        if (problem)
            *problem = reason;
        return nullptr;
    };

    const char* name = displayName ? displayName : std::getenv("DISPLAY");
    if (!name || !*name)
        return fail("no X display is available (DISPLAY is not set). Start Keyweave inside your X11 desktop session.");
    const std::string quoted = std::string("\"") + name + "\"";

    Display* display = XOpenDisplay(name);
    if (!display)
        return fail("the X display " + quoted +
                    " cannot be reached. Start Keyweave inside your X11 desktop session, where DISPLAY names a "
                    "running X server.");

    int eventBase = 0;
    int errorBase = 0;
    int major = 0;
    int minor = 0;
    if (!XTestQueryExtension(display, &eventBase, &errorBase, &major, &minor)) {
        XCloseDisplay(display);
        return fail("the X display " + quoted +
                    " does not offer the XTest extension, through which keys are typed. Enable XTest in the "
                    "X server's configuration.");
    }

    auto d = std::make_unique<Private>();
    d->display = display;
    d->loadKeycodes();
    return std::unique_ptr<XTestKeyInjector>(new XTestKeyInjector(std::move(d)));
}

XTestKeyInjector::XTestKeyInjector(std::unique_ptr<Private> state)
    : d(std::move(state))
{}

XTestKeyInjector::~XTestKeyInjector()
{
    // Keys still down stay down on the server, but Num Lock goes back to what the user chose.
    d->pressedAs.fill(0);
    d->restoreNumLock();
    XCloseDisplay(d->display);
}

void XTestKeyInjector::keyEvent(std::uint8_t virtualKey, bool keyUp)
{
    const KeyEvent event{virtualKey, keyUp};
    keyEvents(&event, 1);
}

void XTestKeyInjector::keyEvents(const KeyEvent* events, std::size_t count)
{
    d->followMappingChanges();
    for (std::size_t i = 0; i < count; ++i)
        d->send(events[i].virtualKey, events[i].keyUp);
    // One write for the whole action, at once: the server takes the requests of a connection in
    // the order they were made, and it and the focused application wake once for the combination
    // instead of once per key.
    XFlush(d->display);
}

std::string XTestKeyInjector::name() const
{
    return "XTest";
}

unsigned int XTestKeyInjector::keycodeFor(std::uint8_t virtualKey)
{
    d->followMappingChanges();
    return d->keycodes[virtualKey];
}

std::vector<unsigned long> XTestKeyInjector::keysymCandidates(std::uint8_t virtualKey)
{
    // Letters, digits, function keys and the keypad digits come in runs.
    if (virtualKey >= 0x41 && virtualKey <= 0x5A)
        return {static_cast<KeySym>(XK_a + (virtualKey - 0x41))};
    if (virtualKey >= 0x30 && virtualKey <= 0x39)
        return {static_cast<KeySym>(XK_0 + (virtualKey - 0x30))};
    if (virtualKey >= 0x70 && virtualKey <= 0x7B)
        return {static_cast<KeySym>(XK_F1 + (virtualKey - 0x70))};
    if (virtualKey >= 0x60 && virtualKey <= 0x69)
        return {static_cast<KeySym>(XK_KP_0 + (virtualKey - 0x60))};

    switch (virtualKey) {
    case 0x08:
        return {XK_BackSpace};
    case 0x09:
        return {XK_Tab};
    case 0x0D:
        return {XK_Return};
    case 0x13:
        return {XK_Pause};
    case 0x1B:
        return {XK_Escape};
    case 0x20:
        return {XK_space};
    case 0x21:
        return {XK_Prior};
    case 0x22:
        return {XK_Next};
    case 0x23:
        return {XK_End};
    case 0x24:
        return {XK_Home};
    case 0x25:
        return {XK_Left};
    case 0x26:
        return {XK_Up};
    case 0x27:
        return {XK_Right};
    case 0x28:
        return {XK_Down};
    case 0x2C:
        return {XK_Print};
    case 0x2D:
        return {XK_Insert};
    case 0x2E:
        return {XK_Delete};
    case 0x5B:
        return {XK_Super_L};
    case 0x5C:
        return {XK_Super_R};
    case 0x6A:
        return {XK_KP_Multiply};
    case 0x6B:
        return {XK_KP_Add};
    case 0x6D:
        return {XK_KP_Subtract};
    case 0x6E:
        return {XK_KP_Decimal};
    case 0x6F:
        return {XK_KP_Divide};
    case 0x91:
        return {XK_Scroll_Lock};
    case 0xA0:
        return {XK_Shift_L};
    case 0xA1:
        return {XK_Shift_R};
    case 0xA2:
        return {XK_Control_L};
    case 0xA3:
        return {XK_Control_R};
    case 0xA4:
        return {XK_Alt_L};
    case 0xA5:
        // Layouts with AltGr put ISO_Level3_Shift on the right Alt key; Alt_R is
        // still preferred wherever a key carries it.
        return {XK_Alt_R, XK_ISO_Level3_Shift};
    case 0xBB:
        // The main keyboard's "+" key: on US layouts it carries `equal` unshifted
        // and `plus` shifted, on others `plus` unshifted while `equal` sits on a
        // digit. Looking up `plus` first finds the right key on both.
        return {XK_plus, XK_equal};
    case 0xBD:
        return {XK_minus};
    default:
        return {};
    }
}
