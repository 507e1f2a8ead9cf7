// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/x11/x11nativekeyreader.h"

#include "core/mapping/nativekeys.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>

struct X11NativeKeyReader::Private
{
    Display* display = nullptr;
    XkbDescPtr keymap = nullptr;

    ~Private()
    {
        if (keymap)
            XkbFreeKeyboard(keymap, 0, True);
        if (display)
            XCloseDisplay(display);
    }

    KeySym symbol(unsigned int keycode, int group, int level) const
    {
        if (!keymap || keycode < keymap->min_key_code || keycode > keymap->max_key_code)
            return NoSymbol;
        const int groups = XkbKeyNumGroups(keymap, keycode);
        if (groups == 0)
            return NoSymbol;
        // A key with fewer groups than the active one falls back to its first, as the server's
        // default "wrap" rule does for the usual keymaps.
        if (group >= groups)
            group %= groups;
        if (level >= XkbKeyGroupWidth(keymap, keycode, group))
            return NoSymbol;
        return XkbKeySymEntry(keymap, keycode, level, group);
    }
};

std::unique_ptr<X11NativeKeyReader> X11NativeKeyReader::open(const std::string& displayName, std::string* problem)
{
    auto state = std::make_unique<Private>();
    // A connection of its own: the keymap is read with plain Xlib requests, apart from the
    // toolkit's connection.
    state->display = XOpenDisplay(displayName.empty() ? nullptr : displayName.c_str());
    if (!state->display) {
        if (problem)
            *problem = "cannot open the X display";
        return nullptr;
    }
    std::unique_ptr<X11NativeKeyReader> reader(new X11NativeKeyReader(std::move(state)));
    reader->refresh();
    return reader;
}

X11NativeKeyReader::X11NativeKeyReader(std::unique_ptr<Private> state)
    : d(std::move(state))
{}

X11NativeKeyReader::~X11NativeKeyReader() = default;

void X11NativeKeyReader::refresh()
{
    if (d->keymap)
        XkbFreeKeyboard(d->keymap, 0, True);
    d->keymap = XkbGetMap(d->display, XkbKeyTypesMask | XkbKeySymsMask, XkbUseCoreKbd);
}

NativeKey X11NativeKeyReader::identify(quint32 nativeScanCode, quint32, quint32 nativeModifiers) const
{
    // The core protocol's state carries the XKB group in bits 13 and 14.
    const int group = static_cast<int>((nativeModifiers >> 13) & 3);
    const KeySym base = d->symbol(nativeScanCode, group, 0);
    const KeySym shifted = d->symbol(nativeScanCode, group, 1);
    return NativeKeys::fromKeysyms(nativeScanCode, static_cast<quint32>(base), static_cast<quint32>(shifted));
}
