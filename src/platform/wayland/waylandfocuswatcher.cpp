// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/wayland/waylandfocuswatcher.h"

#include "platform/wayland/waylandconnection.h"

#include <QSocketNotifier>
#include <QtGlobal>

#include <plasma-window-management-client-protocol.h>
#include <wayland-client.h>
#include <wlr-foreign-toplevel-management-unstable-v1-client-protocol.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

// Version 3 adds the parent event, which is the newest this watcher knows.
constexpr std::uint32_t kManagerVersion = 3;
// KDE's: version 4 brings the windows' destroy request; later ones only add what is not read here.
constexpr std::uint32_t kPlasmaVersion = 4;
// How long the focus must stay on no window before that is reported.
constexpr int kNoFocusSettleMs = 100;

} // namespace

struct WaylandFocusWatcher::Private
{
    // One window of the compositor. The wlroots protocol changes its properties together at
    // `done`; KDE's changes each at once.
    struct Toplevel
    {
        Private* owner = nullptr;
        zwlr_foreign_toplevel_handle_v1* handle = nullptr;
        org_kde_plasma_window* plasmaWindow = nullptr;
        QString appId;
        QString pendingAppId;
        bool activated = false;
        bool pendingActivated = false;
        // When it was last activated: with several activated windows (one per seat), the latest wins.
        std::uint64_t activatedAt = 0;
    };

    wl_display* display = nullptr;
    wl_registry* registry = nullptr;
    zwlr_foreign_toplevel_manager_v1* manager = nullptr;
    org_kde_plasma_window_management* plasma = nullptr;
    std::uint32_t managerName = 0;
    // KDE's global, bound only where the compositor offers no wlroots list.
    std::uint32_t plasmaName = 0;
    std::uint32_t plasmaOfferedVersion = 0;
    std::vector<std::unique_ptr<Toplevel>> toplevels;
    std::uint64_t activations = 0;

    QString unavailableReason;
    bool dirty = false;

    ~Private()
    {
        forget();
        if (registry)
            wl_registry_destroy(registry);
        if (display)
            wl_display_disconnect(display);
    }

    // The focus is worked out once everything read at once has been handled: a compositor moving
    // the focus sends the old window's deactivation and the new one's activation as two changes,
    // and the moment between them, with no window activated, is no change of application.
    void changed() { dirty = true; }

    FocusedApplication focused() const
    {
        FocusedApplication app;
        const Toplevel* latest = nullptr;
        for (const auto& toplevel : toplevels) {
            if (toplevel->activated && (!latest || toplevel->activatedAt > latest->activatedAt))
                latest = toplevel.get();
        }
        // A window without an app_id is not one a rule can match.
        if (!latest || latest->appId.isEmpty())
            return app;
        app.known = true;
        app.name = latest->appId;
        app.ids = QStringList{latest->appId};
        return app;
    }

    // Whether a list of windows is being followed.
    bool following() const { return manager || plasma; }

    static void release(Toplevel& toplevel)
    {
        if (toplevel.handle)
            zwlr_foreign_toplevel_handle_v1_destroy(toplevel.handle);
        if (toplevel.plasmaWindow &&
            org_kde_plasma_window_get_version(toplevel.plasmaWindow) >= ORG_KDE_PLASMA_WINDOW_DESTROY_SINCE_VERSION)
            org_kde_plasma_window_destroy(toplevel.plasmaWindow);
        else if (toplevel.plasmaWindow)
            wl_proxy_destroy(reinterpret_cast<wl_proxy*>(toplevel.plasmaWindow));
    }

    void removeToplevel(Toplevel* gone)
    {
        release(*gone);
        toplevels.erase(std::remove_if(toplevels.begin(), toplevels.end(),
                                       [gone](const std::unique_ptr<Toplevel>& t) { return t.get() == gone; }),
                        toplevels.end());
        changed();
    }

    // Lets go of the windows and the manager; the focus is unknown from then on.
    void forget()
    {
        for (auto& toplevel : toplevels)
            release(*toplevel);
        toplevels.clear();
        if (manager)
            zwlr_foreign_toplevel_manager_v1_destroy(manager);
        manager = nullptr;
        if (plasma)
            org_kde_plasma_window_management_destroy(plasma);
        plasma = nullptr;
    }

    void becameUnavailable(const QString& reason)
    {
        forget();
        unavailableReason = reason;
        qDebug("Focused application unknown: %s", qUtf8Printable(reason));
        changed();
    }

    // The compositor ended the list, or withdrew the global.
    void managerEnded() { becameUnavailable(QStringLiteral("the compositor ended its list of toplevel windows")); }

    static void toplevelAppId(void* data, zwlr_foreign_toplevel_handle_v1*, const char* appId)
    {
        static_cast<Toplevel*>(data)->pendingAppId = QString::fromUtf8(appId);
    }

    static void toplevelState(void* data, zwlr_foreign_toplevel_handle_v1*, wl_array* states)
    {
        auto* toplevel = static_cast<Toplevel*>(data);
        toplevel->pendingActivated = false;
        const auto* values = static_cast<const std::uint32_t*>(states->data);
        for (std::size_t i = 0; i < states->size / sizeof(std::uint32_t); ++i) {
            if (values[i] == ZWLR_FOREIGN_TOPLEVEL_HANDLE_V1_STATE_ACTIVATED)
                toplevel->pendingActivated = true;
        }
    }

    static void toplevelDone(void* data, zwlr_foreign_toplevel_handle_v1*)
    {
        auto* toplevel = static_cast<Toplevel*>(data);
        if (toplevel->pendingActivated && !toplevel->activated)
            toplevel->activatedAt = ++toplevel->owner->activations;
        toplevel->activated = toplevel->pendingActivated;
        toplevel->appId = toplevel->pendingAppId;
        toplevel->owner->changed();
    }

    static void toplevelClosed(void* data, zwlr_foreign_toplevel_handle_v1*)
    {
        auto* toplevel = static_cast<Toplevel*>(data);
        toplevel->owner->removeToplevel(toplevel);
    }

    static void toplevelAnnounced(void* data, zwlr_foreign_toplevel_manager_v1*,
                                  zwlr_foreign_toplevel_handle_v1* handle)
    {
        static const zwlr_foreign_toplevel_handle_v1_listener listener = {
            [](void*, zwlr_foreign_toplevel_handle_v1*, const char*) {},
            toplevelAppId,
            [](void*, zwlr_foreign_toplevel_handle_v1*, wl_output*) {},
            [](void*, zwlr_foreign_toplevel_handle_v1*, wl_output*) {},
            toplevelState,
            toplevelDone,
            toplevelClosed,
            [](void*, zwlr_foreign_toplevel_handle_v1*, zwlr_foreign_toplevel_handle_v1*) {},
        };
        auto* self = static_cast<Private*>(data);
        auto toplevel = std::make_unique<Toplevel>();
        toplevel->owner = self;
        toplevel->handle = handle;
        zwlr_foreign_toplevel_handle_v1_add_listener(handle, &listener, toplevel.get());
        self->toplevels.push_back(std::move(toplevel));
    }

    static void plasmaAppId(void* data, org_kde_plasma_window*, const char* appId)
    {
        auto* toplevel = static_cast<Toplevel*>(data);
        toplevel->appId = QString::fromUtf8(appId);
        toplevel->owner->changed();
    }

    static void plasmaState(void* data, org_kde_plasma_window*, std::uint32_t flags)
    {
        auto* toplevel = static_cast<Toplevel*>(data);
        const bool activated = (flags & ORG_KDE_PLASMA_WINDOW_MANAGEMENT_STATE_ACTIVE) != 0;
        if (activated && !toplevel->activated)
            toplevel->activatedAt = ++toplevel->owner->activations;
        toplevel->activated = activated;
        toplevel->owner->changed();
    }

    static void plasmaUnmapped(void* data, org_kde_plasma_window*)
    {
        auto* toplevel = static_cast<Toplevel*>(data);
        toplevel->owner->removeToplevel(toplevel);
    }

    static void plasmaWindowAnnounced(void* data, org_kde_plasma_window_management* management, std::uint32_t id)
    {
        // The events up to pid_changed, the last one of the bound version.
        static const org_kde_plasma_window_listener listener = {
            [](void*, org_kde_plasma_window*, const char*) {},
            plasmaAppId,
            plasmaState,
            [](void*, org_kde_plasma_window*, std::int32_t) {},
            [](void*, org_kde_plasma_window*, const char*) {},
            plasmaUnmapped,
            [](void*, org_kde_plasma_window*) {},
            [](void*, org_kde_plasma_window*, org_kde_plasma_window*) {},
            [](void*, org_kde_plasma_window*, std::int32_t, std::int32_t, std::uint32_t, std::uint32_t) {},
            [](void*, org_kde_plasma_window*) {},
            [](void*, org_kde_plasma_window*, std::uint32_t) {},
            nullptr,
            nullptr,
            nullptr,
            nullptr,
            nullptr,
            nullptr,
        };
        auto* self = static_cast<Private*>(data);
        auto toplevel = std::make_unique<Toplevel>();
        toplevel->owner = self;
        toplevel->plasmaWindow = org_kde_plasma_window_management_get_window(management, id);
        org_kde_plasma_window_add_listener(toplevel->plasmaWindow, &listener, toplevel.get());
        self->toplevels.push_back(std::move(toplevel));
    }

    void bindPlasma()
    {
        static const org_kde_plasma_window_management_listener listener = {
            [](void*, org_kde_plasma_window_management*, std::uint32_t) {},
            plasmaWindowAnnounced,
            nullptr,
            nullptr,
            nullptr,
        };
        plasma = static_cast<org_kde_plasma_window_management*>(
            wl_registry_bind(registry, plasmaName, &org_kde_plasma_window_management_interface,
                             std::min(plasmaOfferedVersion, kPlasmaVersion)));
        org_kde_plasma_window_management_add_listener(plasma, &listener, this);
    }

    void globalAnnounced(std::uint32_t name, const char* interface, std::uint32_t version)
    {
        if (!plasmaName && std::strcmp(interface, org_kde_plasma_window_management_interface.name) == 0) {
            plasmaName = name;
            plasmaOfferedVersion = version;
            return;
        }
        if (manager || std::strcmp(interface, zwlr_foreign_toplevel_manager_v1_interface.name) != 0)
            return;
        static const zwlr_foreign_toplevel_manager_v1_listener listener = {
            toplevelAnnounced,
            [](void* data, zwlr_foreign_toplevel_manager_v1*) { static_cast<Private*>(data)->managerEnded(); },
        };
        manager = static_cast<zwlr_foreign_toplevel_manager_v1*>(wl_registry_bind(
            registry, name, &zwlr_foreign_toplevel_manager_v1_interface, std::min(version, kManagerVersion)));
        managerName = name;
        zwlr_foreign_toplevel_manager_v1_add_listener(manager, &listener, this);
    }

    void start()
    {
        registry = wl_display_get_registry(display);
        static const wl_registry_listener listener = {
            [](void* data, wl_registry*, std::uint32_t name, const char* interface, std::uint32_t version) {
                static_cast<Private*>(data)->globalAnnounced(name, interface, version);
            },
            [](void* data, wl_registry*, std::uint32_t name) {
                auto* self = static_cast<Private*>(data);
                if ((self->manager && name == self->managerName) || (self->plasma && name == self->plasmaName))
                    self->managerEnded();
            },
        };
        wl_registry_add_listener(registry, &listener, this);
    }

    // Handles everything the compositor sends in answer to the requests made so far, for at most
    // `waitMs`. False when the connection fails or the answer does not come in time.
    bool roundtrip(int waitMs)
    {
        bool answered = false;
        wl_callback* callback = wl_display_sync(display);
        static const wl_callback_listener listener = {
            [](void* data, wl_callback*, std::uint32_t) { *static_cast<bool*>(data) = true; },
        };
        wl_callback_add_listener(callback, &listener, &answered);
        const bool ok = WaylandConnection::dispatchUntil(display, answered, waitMs);
        wl_callback_destroy(callback);
        return ok;
    }
};

std::unique_ptr<WaylandFocusWatcher> WaylandFocusWatcher::connectTo(const std::string& displayName, int waitMs,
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
    // The first answer brings the globals (and binds the wlroots manager), the second the windows.
    // KDE's list names its windows first and describes each one asked for, which takes a third.
    if (!d->roundtrip(waitMs))
        return fail("the Wayland compositor did not answer in time");
    if (!d->manager && d->plasmaName)
        d->bindPlasma();
    if (!d->following())
        return fail("the compositor offers no toplevel protocol");
    if (!d->roundtrip(waitMs) || (d->plasma && !d->roundtrip(waitMs)))
        return fail("the Wayland compositor did not answer in time");
    return std::unique_ptr<WaylandFocusWatcher>(new WaylandFocusWatcher(std::move(d)));
}

WaylandFocusWatcher::WaylandFocusWatcher(std::unique_ptr<Private> state)
    : d(std::move(state))
    , m_focus(kNoFocusSettleMs)
{
    m_focus.setInitial(d->focused());
    connect(&m_focus, &SettledFocus::changed, this, &FocusWatcher::focusChanged);
    m_notifier = new QSocketNotifier(wl_display_get_fd(d->display), QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &WaylandFocusWatcher::readEvents);
}

WaylandFocusWatcher::~WaylandFocusWatcher()
{
    // The notifier goes before the connection that owns its descriptor.
    delete m_notifier;
}

FocusedApplication WaylandFocusWatcher::current() const
{
    return m_focus.application();
}

QString WaylandFocusWatcher::description() const
{
    if (d->manager)
        return QStringLiteral("the compositor (wlr foreign toplevel)");
    if (d->plasma)
        return QStringLiteral("the compositor (KDE plasma window management)");
    return d->unavailableReason;
}

bool WaylandFocusWatcher::available() const
{
    return d->following();
}

void WaylandFocusWatcher::readEvents()
{
    if (!WaylandConnection::dispatch(d->display)) {
        m_notifier->setEnabled(false);
        d->becameUnavailable(QStringLiteral("the connection to the compositor has ended"));
    }
    if (d->dirty)
        update();
}

void WaylandFocusWatcher::update()
{
    d->dirty = false;
    const FocusedApplication application = d->focused();
    // The deactivation of the old window and the activation of the new one may come in two reads. A
    // list or connection that ends is reported at once.
    m_focus.read(application, d->following());
}
