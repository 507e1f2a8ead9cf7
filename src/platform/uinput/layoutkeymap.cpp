// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/uinput/layoutkeymap.h"

#include "platform/uinput/uinputkeyinjector.h"

#include <xkbcommon/xkbcommon-keysyms.h>
#include <xkbcommon/xkbcommon.h>
#include <xkbcommon/xkbregistry.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <fstream>

namespace {

// The characters of the codes whose key depends on the layout, best first; empty for the codes
// with a fixed position.
std::vector<xkb_keysym_t> characterKeysyms(std::uint8_t virtualKey)
{
    // Letter codes give the lowercase keysym, which a letter key carries at its first level: 0x44
    // gives XKB_KEY_a + 3, that is "d".
    if (virtualKey >= 0x41 && virtualKey <= 0x5A)
        return {static_cast<xkb_keysym_t>(XKB_KEY_a + (virtualKey - 0x41))};
    // Digit codes give the digit keysym: 0x37 gives XKB_KEY_7.
    if (virtualKey >= 0x30 && virtualKey <= 0x39)
        return {static_cast<xkb_keysym_t>(XKB_KEY_0 + (virtualKey - 0x30))};
    if (virtualKey == 0xBD)
        return {XKB_KEY_minus};
    // The main keyboard's "+" key: "plus" unshifted on many layouts, shifted on "equal"'s key on
    // US-like ones. XTest asks for "plus" first, too.
    if (virtualKey == 0xBB)
        return {XKB_KEY_plus, XKB_KEY_equal};
    // Every other code keeps its fixed key; build then takes it from
    // UInputKeyInjector::linuxKeyCode.
    return {};
}

// Deleters, so that the owning pointers below release the context and keymap through their unref
// functions.
struct ContextDeleter
{
    void operator()(xkb_context* context) const { xkb_context_unref(context); }
};
struct KeymapDeleter
{
    void operator()(xkb_keymap* keymap) const { xkb_keymap_unref(keymap); }
};
using ContextPtr = std::unique_ptr<xkb_context, ContextDeleter>;
using KeymapPtr = std::unique_ptr<xkb_keymap, KeymapDeleter>;

// xkbcommon logs compile errors to stderr by itself; the caller says what failed instead.
ContextPtr newContext(bool withIncludes)
{
    // XKB_CONTEXT_NO_ENVIRONMENT_NAMES keeps the XKB_DEFAULT_* variables out of the compile, so
    // only the names passed in count. Without includes, only a complete keymap text compiles,
    // which is all that fromText needs; fromNames needs the includes to find the layout data.
    const int flags = XKB_CONTEXT_NO_ENVIRONMENT_NAMES | (withIncludes ? 0 : XKB_CONTEXT_NO_DEFAULT_INCLUDES);
    ContextPtr context(xkb_context_new(static_cast<xkb_context_flags>(flags)));
    // The context can be null; every caller checks it before compiling.
    if (context)
        xkb_context_set_log_level(context.get(), XKB_LOG_LEVEL_CRITICAL);
    return context;
}

// The X server's core keymap holds keycodes 8 to 255 only, and keycode 8 is no key (evdev 0).
constexpr xkb_keycode_t kFirstKeycode = 9;
constexpr xkb_keycode_t kLastKeycode = 255;
// An X keycode is the evdev code plus 8: keycode 38 is evdev 30.
constexpr int kEvdevOffset = 8;

// The evdev code of the key carrying `keysym` in `layout` at the lowest level that has it, the
// lowest keycode first; 0 when no key of that layout carries it.
int findInLayout(xkb_keymap* keymap, xkb_layout_index_t layout, xkb_keysym_t keysym)
{
    // Scans only the keycodes that both the keymap and the core range hold.
    const xkb_keycode_t first = std::max(xkb_keymap_min_keycode(keymap), kFirstKeycode);
    const xkb_keycode_t last = std::min(xkb_keymap_max_keycode(keymap), kLastKeycode);
    // Levels form the outer loop, so a lower level on any key beats a higher level on a lower
    // keycode. When keycode 20 has the keysym at level 1 and keycode 40 has it at level 0, the
    // result is 40 − 8 = 32.
    for (xkb_level_index_t level = 0;; ++level) {
        bool levelExists = false;
        for (xkb_keycode_t keycode = first; keycode <= last; ++keycode) {
            // Skips the keys that lack this layout, or lack this level in it.
            if (layout >= xkb_keymap_num_layouts_for_key(keymap, keycode) ||
                level >= xkb_keymap_num_levels_for_key(keymap, keycode, layout))
                continue;
            levelExists = true;
            const xkb_keysym_t* syms = nullptr;
            const int count = xkb_keymap_key_get_syms_by_level(keymap, keycode, layout, level, &syms);
            // A negative count is clamped to 0, which gives an empty range.
            if (std::find(syms, syms + std::max(count, 0), keysym) != syms + std::max(count, 0))
                return static_cast<int>(keycode) - kEvdevOffset;
        }
        // No key has this level, so no higher level can exist either: the keysym is not in this
        // layout.
        if (!levelExists)
            return 0;
    }
}

int findKey(xkb_keymap* keymap, xkb_keysym_t keysym)
{
    const xkb_layout_index_t layouts = xkb_keymap_num_layouts(keymap);
    // Layouts are tried in order, and the first one holding the keysym wins.
    for (xkb_layout_index_t layout = 0; layout < layouts; ++layout) {
        if (const int key = findInLayout(keymap, layout, keysym))
            return key;
    }
    return 0;
}

// The rules name of the layout that the layout data describes as `description` ("German" is
// "de"): keymaps as compositors send them carry the description, not the rules name. Read from
// the rules' plain list (evdev.lst), which takes well under a millisecond where the registry's
// XML takes some 20. Empty when no layout or variant is described so.
std::string rulesNameDescribedAs(const std::string& description)
{
    // XKB_CONFIG_ROOT moves the layout data; when it is empty, it counts as unset.
    const char* root = std::getenv("XKB_CONFIG_ROOT");
    std::ifstream list(std::string(root && *root ? root : "/usr/share/X11/xkb") + "/rules/evdev.lst");
    std::string line;
    std::string section;
    while (std::getline(list, line)) {
        // A "! name" line opens a section. Only the layout and variant sections are searched;
        // models and options are skipped.
        if (line.compare(0, 2, "! ") == 0) {
            section = line.substr(2);
            continue;
        }
        if (section != "layout" && section != "variant")
            continue;
        // "  de              German", "  nodeadkeys      de: German (no dead keys)"
        const std::size_t nameStart = line.find_first_not_of(' ');
        const std::size_t nameEnd = line.find(' ', nameStart);
        const std::size_t textStart = line.find_first_not_of(' ', nameEnd);
        // A line holding only a name has no text after it and is skipped.
        if (nameStart == std::string::npos || textStart == std::string::npos)
            continue;
        const std::string name = line.substr(nameStart, nameEnd - nameStart);
        std::string text = line.substr(textStart);
        if (section == "layout") {
            if (text == description)
                return name;
            continue;
        }
        // Variant text reads "de: German (no dead keys)". When the part after ": " matches, the
        // result is "de(nodeadkeys)".
        const std::size_t colon = text.find(": ");
        if (colon != std::string::npos && text.compare(colon + 2, std::string::npos, description) == 0)
            return text.substr(0, colon) + "(" + name + ")";
    }
    // Empty also when the list file is missing: getline fails at once on a stream that did not
    // open.
    return std::string();
}

std::string firstOf(const std::string& list)
{
    // "de,us" gives "de". Without a comma, find returns npos and the whole string is kept.
    return list.substr(0, list.find(','));
}

} // namespace

struct LayoutKeymapBuilder
{
    static std::unique_ptr<LayoutKeymap> build(xkb_keymap* keymap, const std::string& rulesName)
    {
        std::unique_ptr<LayoutKeymap> result(new LayoutKeymap);
        for (unsigned int code = 0; code < result->m_keys.size(); ++code) {
            const auto virtualKey = static_cast<std::uint8_t>(code);
            int key = 0;
            const std::vector<xkb_keysym_t> keysyms = characterKeysyms(virtualKey);
            // Keysyms are tried best first: for 0xBB, "plus" is searched before "equal".
            for (xkb_keysym_t keysym : keysyms) {
                key = findKey(keymap, keysym);
                if (key != 0)
                    break;
            }
            // When no key in the keymap carries the character, the fixed Linux code stands in. A
            // character code placed this way is listed in m_atUsPosition.
            if (key == 0) {
                key = UInputKeyInjector::linuxKeyCode(virtualKey);
                if (!keysyms.empty())
                    result->m_atUsPosition.push_back(virtualKey);
            }
            result->m_keys[code] = static_cast<std::uint16_t>(key);
        }
        // The name of the first layout serves as the description; "unnamed layout" is used when
        // there is no layout or its name is empty.
        const char* name = xkb_keymap_num_layouts(keymap) > 0 ? xkb_keymap_layout_get_name(keymap, 0) : nullptr;
        result->m_description = name && *name ? name : "unnamed layout";
        // With no rules name given, it is looked up from the description, so "German" is shown as
        // "German (de)". No suffix is added when the lookup finds nothing.
        const std::string shortName = rulesName.empty() && name ? rulesNameDescribedAs(name) : rulesName;
        if (!shortName.empty())
            result->m_description += " (" + shortName + ")";
        return result;
    }
};

std::unique_ptr<LayoutKeymap> LayoutKeymap::fromText(const std::string& text, std::string* problem)
{
    // The text is a complete keymap, so no include paths are needed.
    const ContextPtr context = newContext(false);
    const KeymapPtr keymap(context ? xkb_keymap_new_from_buffer(context.get(), text.data(), text.size(),
                                                                XKB_KEYMAP_FORMAT_TEXT_V1, XKB_KEYMAP_COMPILE_NO_FLAGS)
                                   : nullptr);
    if (!keymap) {
        if (problem)
            *problem = "the keymap could not be compiled";
        return nullptr;
    }
    // An empty rules name makes build look the name up from the layout's description.
    std::unique_ptr<LayoutKeymap> result = LayoutKeymapBuilder::build(keymap.get(), std::string());
    result->m_text = text;
    return result;
}

std::unique_ptr<LayoutKeymap> LayoutKeymap::fromNames(const LayoutNames& names, std::string* problem)
{
    const ContextPtr context = newContext(true);
    xkb_rule_names rules{};
    rules.rules = "evdev";
    // With no model or layout named, pc105 and us are used. The pointers point into `names`, which
    // outlives the compile.
    rules.model = names.model.empty() ? "pc105" : names.model.c_str();
    rules.layout = names.layout.empty() ? "us" : names.layout.c_str();
    rules.variant = names.variant.c_str();
    rules.options = names.options.c_str();
    const KeymapPtr keymap(context ? xkb_keymap_new_from_names(context.get(), &rules, XKB_KEYMAP_COMPILE_NO_FLAGS)
                                   : nullptr);
    if (!keymap) {
        if (problem)
            *problem = "the layout \"" + std::string(rules.layout) +
                       (names.variant.empty() ? std::string() : "(" + names.variant + ")") +
                       "\" is not in the system's keyboard layout data";
        return nullptr;
    }
    // Only the first entry of each comma list names the result: layout "de,us" with variant
    // "nodeadkeys," gives "de(nodeadkeys)".
    std::string rulesName = firstOf(rules.layout);
    const std::string variant = firstOf(names.variant);
    if (!variant.empty())
        rulesName += "(" + variant + ")";
    std::unique_ptr<LayoutKeymap> result = LayoutKeymapBuilder::build(keymap.get(), rulesName);
    // xkbcommon returns a string allocated with malloc, which is freed once copied. m_text stays
    // empty when no text comes back.
    char* text = xkb_keymap_get_as_string(keymap.get(), XKB_KEYMAP_FORMAT_TEXT_V1);
    if (text) {
        result->m_text = text;
        std::free(text);
    }
    return result;
}

std::unique_ptr<LayoutKeymap> LayoutKeymap::usPositions()
{
    std::unique_ptr<LayoutKeymap> result(new LayoutKeymap);
    // Every code gets its fixed Linux position, whatever the layout.
    for (unsigned int code = 0; code < result->m_keys.size(); ++code)
        result->m_keys[code] =
            static_cast<std::uint16_t>(UInputKeyInjector::linuxKeyCode(static_cast<std::uint8_t>(code)));
    result->m_description = "US key positions";
    return result;
}

LayoutNames configuredLayoutNames(const std::string& keyboardFile, std::string* source)
{
    auto said = [source](const std::string& where) {
        if (source)
            *source = where;
    };
    auto environment = [](const char* name) {
        const char* value = std::getenv(name);
        return std::string(value ? value : "");
    };

    LayoutNames names;
    // A set XKB_DEFAULT_LAYOUT wins; the other XKB_DEFAULT_* variables are read only then, and the
    // file is not read at all.
    names.layout = environment("XKB_DEFAULT_LAYOUT");
    if (!names.layout.empty()) {
        names.variant = environment("XKB_DEFAULT_VARIANT");
        names.model = environment("XKB_DEFAULT_MODEL");
        names.options = environment("XKB_DEFAULT_OPTIONS");
        said("from XKB_DEFAULT_LAYOUT");
        return names;
    }

    // A shell fragment of plain assignments, the values maybe quoted.
    std::ifstream file(keyboardFile);
    std::string line;
    LayoutNames fromFile;
    while (std::getline(file, line)) {
        const std::size_t equals = line.find('=');
        // Only lines that begin with "XKB" and hold "=" count. The key is everything before "=",
        // so spaces before the "=" make the key match nothing.
        if (equals == std::string::npos || line.compare(0, 3, "XKB") != 0)
            continue;
        const std::string key = line.substr(0, equals);
        std::string value = line.substr(equals + 1);
        while (!value.empty() && std::isspace(static_cast<unsigned char>(value.back())))
            value.pop_back();
        // Trailing blanks go first, so `XKBLAYOUT="de"  ` still gives de. A later assignment of
        // the same key overwrites the earlier one.
        if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
            value = value.substr(1, value.size() - 2);
        if (key == "XKBLAYOUT")
            fromFile.layout = value;
        else if (key == "XKBVARIANT")
            fromFile.variant = value;
        else if (key == "XKBMODEL")
            fromFile.model = value;
        else if (key == "XKBOPTIONS")
            fromFile.options = value;
    }
    // The file counts only when it names a layout; a variant or options given without a layout are
    // dropped.
    if (!fromFile.layout.empty()) {
        said("from " + keyboardFile);
        return fromFile;
    }

    names.layout = "us";
    said("by default");
    return names;
}

std::vector<InstalledLayout> installedLayouts()
{
    std::vector<InstalledLayout> layouts;
    rxkb_context* context = rxkb_context_new(RXKB_CONTEXT_NO_FLAGS);
    if (!context)
        return layouts;
    rxkb_context_set_log_level(context, RXKB_LOG_LEVEL_CRITICAL);
    // When the ruleset cannot be parsed, the list stays empty.
    if (rxkb_context_parse_default_ruleset(context)) {
        for (rxkb_layout* layout = rxkb_layout_first(context); layout; layout = rxkb_layout_next(layout)) {
            const char* name = rxkb_layout_get_name(layout);
            const char* variant = rxkb_layout_get_variant(layout);
            const char* description = rxkb_layout_get_description(layout);
            InstalledLayout entry;
            entry.name = name ? name : "";
            // Names take the "layout(variant)" form that layoutNamesFor splits again.
            if (variant && *variant)
                entry.name += "(" + std::string(variant) + ")";
            entry.description = description ? description : entry.name;
            // Entries without a name are left out; an entry without a description shows its name
            // instead.
            if (!entry.name.empty())
                layouts.push_back(entry);
        }
    }
    // The context is released on the parse-failure path too.
    rxkb_context_unref(context);
    return layouts;
}

LayoutNames layoutNamesFor(const std::string& name)
{
    LayoutNames names;
    const std::size_t open = name.find('(');
    // When there is no "(", the whole name is the layout; because find is checked first, an empty
    // name never reaches back().
    if (open == std::string::npos || name.back() != ')') {
        names.layout = name;
        return names;
    }
    names.layout = name.substr(0, open);
    // "de(nodeadkeys)": open is 2 and the size is 14, so substr(3, 10) gives "nodeadkeys".
    names.variant = name.substr(open + 1, name.size() - open - 2);
    return names;
}
