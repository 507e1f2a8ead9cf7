// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/uinput/waylandkeymapsource.h"

#include "platform/wayland/waylandconnection.h"

#include <QSocketNotifier>
#include <QtGlobal>

#include <wayland-client.h>

#include <algorithm>
#include <cstring>
#include <sys/mman.h>
#include <unistd.h>

namespace {

// Version 5 of wl_seat is the first whose objects all have a release request; nothing newer is
// needed for the keymap.
constexpr std::uint32_t kSeatVersion = 5;

// Reads the keymap out of the file the compositor passes, which may be sealed or read-only:
// mapped privately, as the protocol asks.
QByteArray readKeymap(int fd, std::uint32_t size)
{
    QByteArray text;
    if (size == 0)
        return text;
    void* map = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
    if (map == MAP_FAILED)
        return text;
    const char* chars = static_cast<const char*>(map);
    // The size counts the closing NUL.
    text = QByteArray(chars, static_cast<int>(::strnlen(chars, size)));
    ::munmap(map, size);
    return text;
}

} // namespace

struct WaylandKeymapSource::Private
{
    wl_display* display = nullptr;
    wl_registry* registry = nullptr;
    wl_seat* seat = nullptr;
    wl_keyboard* keyboard = nullptr;
    QByteArray keymap;
    WaylandKeymapSource* owner = nullptr;
    // The replies to the start's requests have all come: the globals, the seat's capabilities and,
    // where there is a keyboard, its keymap.
    bool settled = false;
    wl_callback* pendingSync = nullptr;

    ~Private()
    {
        if (pendingSync)
            wl_callback_destroy(pendingSync);
        releaseKeyboard();
        if (seat && wl_seat_get_version(seat) >= WL_SEAT_RELEASE_SINCE_VERSION)
            wl_seat_release(seat);
        else if (seat)
            wl_seat_destroy(seat);
        if (registry)
            wl_registry_destroy(registry);
        if (display)
            wl_display_disconnect(display);
    }

    void releaseKeyboard()
    {
        if (!keyboard)
            return;
        if (wl_keyboard_get_version(keyboard) >= WL_KEYBOARD_RELEASE_SINCE_VERSION)
            wl_keyboard_release(keyboard);
        else
            wl_keyboard_destroy(keyboard);
        keyboard = nullptr;
    }

    // Asks the compositor for a reply after everything sent so far; its arrival settles the start
    // once nothing more is asked.
    void sync()
    {
        if (pendingSync)
            wl_callback_destroy(pendingSync);
        pendingSync = wl_display_sync(display);
        static const wl_callback_listener listener = {
            [](void* data, wl_callback* callback, std::uint32_t) {
                auto* self = static_cast<Private*>(data);
                wl_callback_destroy(callback);
                if (self->pendingSync == callback) {
                    self->pendingSync = nullptr;
                    self->settled = true;
                }
            },
        };
        wl_callback_add_listener(pendingSync, &listener, this);
    }

    void keymapArrived(std::uint32_t format, int fd, std::uint32_t size)
    {
        if (format != WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1) {
            qDebug("Wayland: the compositor's keymap is in format %u, not XKB's", format);
            return;
        }
        const QByteArray text = readKeymap(fd, size);
        if (text.isEmpty() || text == keymap)
            return;
        keymap = text;
        if (owner)
            emit owner->keymapChanged(keymap);
    }

    void capabilitiesChanged(std::uint32_t capabilities)
    {
        const bool hasKeyboard = (capabilities & WL_SEAT_CAPABILITY_KEYBOARD) != 0;
        if (hasKeyboard && !keyboard) {
            keyboard = wl_seat_get_keyboard(seat);
            static const wl_keyboard_listener listener = {
                [](void* data, wl_keyboard*, std::uint32_t format, std::int32_t fd, std::uint32_t size) {
                    static_cast<Private*>(data)->keymapArrived(format, fd, size);
                    ::close(fd);
                },
                [](void*, wl_keyboard*, std::uint32_t, wl_surface*, wl_array*) {},
                [](void*, wl_keyboard*, std::uint32_t, wl_surface*) {},
                [](void*, wl_keyboard*, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t) {},
                [](void*, wl_keyboard*, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t) {},
                [](void*, wl_keyboard*, std::int32_t, std::int32_t) {},
            };
            wl_keyboard_add_listener(keyboard, &listener, this);
        } else if (!hasKeyboard) {
            // The last keymap stays: the keys typed meanwhile go where they went before.
            releaseKeyboard();
        }
        // The keymap follows the keyboard's creation.
        if (!settled)
            sync();
    }

    void globalAnnounced(std::uint32_t name, const char* interface, std::uint32_t version)
    {
        if (seat || std::strcmp(interface, wl_seat_interface.name) != 0)
            return;
        seat = static_cast<wl_seat*>(
            wl_registry_bind(registry, name, &wl_seat_interface, std::min(version, kSeatVersion)));
        static const wl_seat_listener listener = {
            [](void* data, wl_seat*, std::uint32_t capabilities) {
                static_cast<Private*>(data)->capabilitiesChanged(capabilities);
            },
            [](void*, wl_seat*, const char*) {},
        };
        wl_seat_add_listener(seat, &listener, this);
        // The capabilities follow the binding.
        if (!settled)
            sync();
    }

    void start()
    {
        registry = wl_display_get_registry(display);
        static const wl_registry_listener listener = {
            [](void* data, wl_registry*, std::uint32_t name, const char* interface, std::uint32_t version) {
                static_cast<Private*>(data)->globalAnnounced(name, interface, version);
            },
            [](void*, wl_registry*, std::uint32_t) {},
        };
        wl_registry_add_listener(registry, &listener, this);
        sync();
    }

    // Handles the replies to the start's requests, for at most `waitMs`.
    bool settle(int waitMs) { return WaylandConnection::dispatchUntil(display, settled, waitMs); }
};

std::unique_ptr<WaylandKeymapSource> WaylandKeymapSource::connectTo(const std::string& displayName, int waitMs,
                                                                    std::string* problem)
{
    auto fail = [problem](const std::string& reason) {
        if (problem)
            *problem = reason;
        return nullptr;
    };

    auto d = std::make_unique<Private>();
    d->display = WaylandConnection::connect(displayName, problem);
    if (!d->display)
        return nullptr;
    d->start();
    if (!d->settle(waitMs))
        return fail("the Wayland compositor did not answer in time");
    if (!d->seat)
        return fail("the Wayland compositor has no seat");
    // A seat without a keyboard may get one later (a keyboard plugged in): its keymap comes then.
    if (!d->keyboard)
        fail("the Wayland compositor's seat has no keyboard yet");
    else if (d->keymap.isEmpty())
        fail("the Wayland compositor sent no keymap yet");
    return std::unique_ptr<WaylandKeymapSource>(new WaylandKeymapSource(std::move(d)));
}

WaylandKeymapSource::WaylandKeymapSource(std::unique_ptr<Private> state)
    : d(std::move(state))
{
    d->owner = this;
    m_notifier = new QSocketNotifier(wl_display_get_fd(d->display), QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &WaylandKeymapSource::readEvents);
}

WaylandKeymapSource::~WaylandKeymapSource()
{
    // The notifier goes before the connection that owns its descriptor.
    delete m_notifier;
}

const QByteArray& WaylandKeymapSource::keymap() const
{
    return d->keymap;
}

void WaylandKeymapSource::readEvents()
{
    if (WaylandConnection::dispatch(d->display))
        return;
    // The compositor has gone (or broke the connection): the last keymap stays in use.
    qDebug("Wayland: the connection to the compositor has ended; keys keep the last layout");
    m_notifier->setEnabled(false);
}
