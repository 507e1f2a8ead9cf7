// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/uinput/uinputlayout.h"

#include "platform/uinput/layoutkeymap.h"
#include "platform/uinput/waylandkeymapsource.h"

#include <QtGlobal>

namespace {

// How a key of the key table reads in the debug output: its character.
std::string characterOf(std::uint8_t virtualKey)
{
    if (virtualKey >= 0x41 && virtualKey <= 0x5A)
        return std::string(1, static_cast<char>('a' + (virtualKey - 0x41)));
    if (virtualKey >= 0x30 && virtualKey <= 0x39)
        return std::string(1, static_cast<char>(virtualKey));
    return virtualKey == 0xBD ? "-" : "+";
}

} // namespace

UInputLayout::UInputLayout(const Sources& sources, QObject* parent)
    : QObject(parent)
    , m_sources(sources)
{
    if (m_sources.wayland) {
        std::string problem;
        m_wayland = WaylandKeymapSource::connectTo(m_sources.waylandDisplay, m_sources.waylandWaitMs, &problem);
        if (m_wayland) {
            connect(m_wayland.get(), &WaylandKeymapSource::keymapChanged, this, &UInputLayout::compositorKeymapChanged);
            if (m_wayland->keymap().isEmpty()) {
                qDebug("uinput: %s; keys follow the system's keyboard layout until it comes", problem.c_str());
            } else {
                m_compositor = LayoutKeymap::fromText(m_wayland->keymap().toStdString(), &problem);
                if (!m_compositor)
                    qWarning("uinput: the compositor's keymap cannot be used (%s)", problem.c_str());
            }
        } else {
            qDebug("uinput: %s; keys follow the system's keyboard layout", problem.c_str());
        }
    }
    choose(m_sources.chosenLayout);
}

UInputLayout::~UInputLayout() = default;

int UInputLayout::evdevCode(std::uint8_t virtualKey) const
{
    return m_current->evdevCode(virtualKey);
}

std::string UInputLayout::description() const
{
    return m_current->description() + " " + m_currentSource;
}

void UInputLayout::choose(const std::string& layout)
{
    // OK in the Settings dialog hands over the layout whether it changed or not.
    if (m_current && layout == m_sources.chosenLayout && (m_chosen != nullptr) == !layout.empty())
        return;
    m_sources.chosenLayout = layout;
    const bool inUse = m_current != nullptr && m_current == m_chosen.get();
    if (inUse)
        m_current = nullptr;
    m_chosen.reset();
    if (!layout.empty()) {
        std::string problem;
        m_chosen = LayoutKeymap::fromNames(layoutNamesFor(layout), &problem);
        if (!m_chosen)
            qWarning("uinput: %s; keys follow the session's layout instead", problem.c_str());
    }
    update(inUse);
}

void UInputLayout::compositorKeymapChanged()
{
    std::string problem;
    std::unique_ptr<LayoutKeymap> keymap = LayoutKeymap::fromText(m_wayland->keymap().toStdString(), &problem);
    if (!keymap) {
        qWarning("uinput: the compositor's keymap cannot be used (%s); keys keep the layout they had", problem.c_str());
        return;
    }
    const bool inUse = m_current != nullptr && m_current == m_compositor.get();
    m_compositor = std::move(keymap);
    if (inUse)
        m_current = nullptr;
    update(inUse);
}

void UInputLayout::update(bool replaced)
{
    const LayoutKeymap* before = m_current;
    const std::string sourceBefore = m_currentSource;
    if (m_chosen) {
        m_current = m_chosen.get();
        m_currentSource = "from the settings";
    } else if (m_compositor) {
        m_current = m_compositor.get();
        m_currentSource = "from the compositor";
    } else {
        if (!m_system) {
            const LayoutNames names = configuredLayoutNames(m_sources.keyboardFile, &m_systemSource);
            std::string problem;
            m_system = LayoutKeymap::fromNames(names, &problem);
            if (!m_system) {
                qWarning("uinput: %s; keys go to their US positions", problem.c_str());
                m_system = LayoutKeymap::usPositions();
                m_systemSource = "as the last resort";
            }
        }
        m_current = m_system.get();
        m_currentSource = m_systemSource;
    }
    if (!replaced && m_current == before && m_currentSource == sourceBefore)
        return;

    if (!m_current->atUsPosition().empty()) {
        std::string missing;
        for (std::uint8_t virtualKey : m_current->atUsPosition())
            missing += (missing.empty() ? "" : " ") + characterOf(virtualKey);
        qDebug("uinput: the layout %s has no key for %s; these are typed at their US positions",
               m_current->description().c_str(), missing.c_str());
    }
    // The first description is part of the factory's line about the way of typing.
    if (before || replaced) {
        qDebug("Typing keys through uinput, layout %s", description().c_str());
        emit changed();
    }
}
