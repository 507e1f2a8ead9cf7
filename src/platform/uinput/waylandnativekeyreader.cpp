// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/uinput/waylandnativekeyreader.h"

#include "core/mapping/nativekeys.h"
#include "platform/uinput/layoutkeymap.h"
#include "platform/uinput/waylandkeymapsource.h"

#include <xkbcommon/xkbcommon.h>

namespace {

// How long to wait for the compositor's keymap when a recording is first asked for.
constexpr int kKeymapWaitMs = 500;

} // namespace

// Holds the compiled keymap and the text it came from, so that refresh() can skip text it has
// already compiled, plus the compositor connection when forSession() made one; the destructor
// drops both xkb references.
struct WaylandNativeKeyReader::Private
{
    xkb_context* context = nullptr;
    xkb_keymap* keymap = nullptr;
    std::string text;
    std::unique_ptr<WaylandKeymapSource> source;

    ~Private()
    {
        if (keymap)
            xkb_keymap_unref(keymap);
        if (context)
            xkb_context_unref(context);
    }

    // Gives the one keysym at `level` of the first layout, or NoSymbol when there is no keymap,
    // the key has no layout, the level is past the key's levels, or the level holds several
    // keysyms; for example, level 1 of a key with a single level gives NoSymbol.
    xkb_keysym_t symbol(xkb_keycode_t keycode, xkb_level_index_t level) const
    {
        if (!keymap || xkb_keymap_num_layouts_for_key(keymap, keycode) == 0 ||
            level >= xkb_keymap_num_levels_for_key(keymap, keycode, 0))
            return XKB_KEY_NoSymbol;
        const xkb_keysym_t* syms = nullptr;
        return xkb_keymap_key_get_syms_by_level(keymap, keycode, 0, level, &syms) == 1 ? syms[0] : XKB_KEY_NoSymbol;
    }
};

WaylandNativeKeyReader::WaylandNativeKeyReader(std::unique_ptr<Private> state)
    : d(std::move(state))
{}

WaylandNativeKeyReader::~WaylandNativeKeyReader() = default;

bool WaylandNativeKeyReader::compile(const std::string& text, std::string* problem)
{
    // The context is made on the first compile and kept for later ones, with its logging cut down
    // to critical messages.
    if (!d->context) {
        d->context = xkb_context_new(XKB_CONTEXT_NO_ENVIRONMENT_NAMES);
        if (d->context)
            xkb_context_set_log_level(d->context, XKB_LOG_LEVEL_CRITICAL);
    }
    xkb_keymap* keymap = d->context ? xkb_keymap_new_from_buffer(d->context, text.data(), text.size(),
                                                                 XKB_KEYMAP_FORMAT_TEXT_V1, XKB_KEYMAP_COMPILE_NO_FLAGS)
                                    : nullptr;
    // On failure the previous keymap and its text stay, so the reader goes on identifying keys
    // with its last good keymap.
    if (!keymap) {
        if (problem)
            *problem = "the keymap cannot be compiled";
        return false;
    }
    // The old keymap is released only once the new one has compiled.
    if (d->keymap)
        xkb_keymap_unref(d->keymap);
    d->keymap = keymap;
    d->text = text;
    return true;
}

std::unique_ptr<WaylandNativeKeyReader> WaylandNativeKeyReader::fromText(const std::string& text, std::string* problem)
{
    std::unique_ptr<WaylandNativeKeyReader> reader(new WaylandNativeKeyReader(std::make_unique<Private>()));
    if (!reader->compile(text, problem))
        return nullptr;
    return reader;
}

std::unique_ptr<WaylandNativeKeyReader> WaylandNativeKeyReader::forSession(const std::string& displayName)
{
    // Tries the compositor's keymap first; when there is no connection, its keymap is still empty,
    // or it does not compile, falls back to the layout named in /etc/default/keyboard. The source
    // is kept in every case, so a keymap that arrives later replaces the fallback at the next
    // refresh(). If the fallback fails too, the reader has no keymap and every key gets NoSymbol
    // at both levels.
    std::unique_ptr<WaylandNativeKeyReader> reader(new WaylandNativeKeyReader(std::make_unique<Private>()));
    std::string problem;
    reader->d->source = WaylandKeymapSource::connectTo(displayName, kKeymapWaitMs, &problem);
    if (reader->d->source && !reader->d->source->keymap().isEmpty()) {
        reader->refresh();
        if (reader->d->keymap)
            return reader;
    }
    const std::unique_ptr<LayoutKeymap> system =
        LayoutKeymap::fromNames(configuredLayoutNames("/etc/default/keyboard", nullptr), &problem);
    if (system && !system->text().empty())
        reader->compile(system->text(), &problem);
    return reader;
}

void WaylandNativeKeyReader::refresh()
{
    if (!d->source)
        return;
    const std::string text = d->source->keymap().toStdString();
    // An empty keymap, meaning none has been sent yet, leaves the current one in place, for
    // example the system fallback; text equal to the last compiled text is not compiled again.
    if (!text.empty() && text != d->text) {
        std::string problem;
        if (!compile(text, &problem))
            qWarning("the compositor's keymap cannot be used for recording (%s)", problem.c_str());
    }
}

NativeKey WaylandNativeKeyReader::identify(quint32 nativeScanCode, quint32, quint32) const
{
    // The scan code is used directly as the keycode; level 0 gives the unshifted symbol and level
    // 1 the shifted one.
    return NativeKeys::fromKeysyms(nativeScanCode, d->symbol(nativeScanCode, 0), d->symbol(nativeScanCode, 1));
}
