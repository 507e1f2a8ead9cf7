// SPDX-License-Identifier: GPL-3.0-or-later
#include "minicompositor.h"

#include <plasma-window-management-server-protocol.h>
#include <wayland-server.h>
#include <wlr-foreign-toplevel-management-unstable-v1-server-protocol.h>
#include <xkbcommon/xkbcommon.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <future>
#include <mutex>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>
#include <vector>

// Holds all compositor state, owned by MiniCompositor through d. Once the thread runs, the display
// and every resource list are touched only on that thread; the atomic counters are mirrors the
// test thread reads directly, without queueing work.
struct MiniCompositor::Private
{
    // A window in the list of toplevel windows, and the handles through which clients see it.
    struct Toplevel
    {
        // Taken from lastToplevel, so numbers count up from 1 and are never reused; KDE's window
        // list also uses this number to name the window.
        int number = 0;
        QByteArray appId;
        // At most one toplevel has this set: activateToplevel clears it on every other toplevel,
        // and a new toplevel starts unset.
        bool activated = false;
        // Each handle's user data points at this Toplevel; handleGone removes a handle when its
        // client destroys it, and closeToplevel clears the user data so later callbacks find null.
        std::vector<wl_resource*> handles;
        // Windows that KDE clients got for this toplevel, kept the same way as handles: removed by
        // plasmaWindowGone, cut loose by closeToplevel.
        std::vector<wl_resource*> plasmaWindows;
    };

    wl_display* display = nullptr;
    wl_global* toplevelGlobal = nullptr;
    wl_global* plasmaGlobal = nullptr;
    std::vector<wl_resource*> plasmaManagers;
    // Held through unique_ptr so a Toplevel keeps its address while the vector grows, since
    // handles and plasma windows keep a raw pointer to it as user data.
    std::vector<std::unique_ptr<Toplevel>> toplevels;
    std::vector<wl_resource*> toplevelManagers;
    // Always set to toplevelManagers.size() after a change, atomic so toplevelListCount can read
    // it from the test's thread.
    std::atomic<int> toplevelManagerCount{0};
    int lastToplevel = 0;
    bool withKeyboard = true;
    // Empty means no keymap event is sent to keyboards.
    QByteArray keymap;
    std::vector<wl_resource*> keyboards;
    std::vector<wl_resource*> seats;
    std::atomic<int> keyboardCount{0};
    // Empty while the compositor is listening; set by the constructor on the first failure, after
    // which no thread is started.
    QString error;
    QString socketPath;

    // Work for the compositor's thread, which alone touches the display once it runs.
    std::thread thread;
    // A pipe: runInServer writes a byte to [1], and the event loop watches [0] to wake and run
    // queued work.
    int wakeFds[2] = {-1, -1};
    wl_event_source* wakeSource = nullptr;
    std::mutex queueLock;
    std::vector<std::function<void()>> queue;
    // Set and read only on the compositor's thread (by queued work and by run), so it needs no
    // lock.
    bool stop = false;

    void sendKeymap(wl_resource* keyboard)
    {
        if (keymap.isEmpty())
            return;
        // If no memfd can be made the keyboard simply gets no keymap.
        const int fd = ::memfd_create("keymap", MFD_CLOEXEC);
        if (fd < 0)
            return;
        // The size counts the closing NUL.
        const QByteArray text = keymap + '\0';
        // A short write sends nothing rather than a truncated keymap.
        if (::write(fd, text.constData(), static_cast<size_t>(text.size())) == text.size())
            wl_keyboard_send_keymap(keyboard, WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1, fd,
                                    static_cast<std::uint32_t>(text.size()));
        ::close(fd);
    }

    // Runs `work` on the compositor's thread and returns when it is done.
    void runInServer(std::function<void()> work)
    {
        // The queued item refers to `done` and `work` on this stack frame, which stays alive
        // because the caller waits for the item to finish. Calling this on the compositor's thread
        // would wait forever, since that thread is the one that runs the item.
        std::promise<void> done;
        {
            std::lock_guard<std::mutex> guard(queueLock);
            queue.push_back([&] {
                work();
                done.set_value();
            });
        }
        // The byte's value does not matter; its arrival makes the event loop call woken.
        const char byte = 1;
        if (::write(wakeFds[1], &byte, 1) == 1)
            done.get_future().wait();
    }

    // One wake-up may stand for several queued items, so the pipe is drained fully (it is
    // non-blocking, so the loop stops once it is empty) and the whole queue is taken at once.
    static int woken(int fd, std::uint32_t, void* data)
    {
        auto* self = static_cast<Private*>(data);
        char bytes[64];
        while (::read(fd, bytes, sizeof bytes) > 0) {
        }
        std::vector<std::function<void()>> work;
        {
            std::lock_guard<std::mutex> guard(self->queueLock);
            // The queue is swapped out under the lock and run outside it, so other threads can
            // queue work while these items run.
            work.swap(self->queue);
        }
        for (auto& item : work)
            item();
        return 0;
    }

    // Blocks in dispatch until something happens, then flushes so events sent by queued work or
    // request handlers reach clients without waiting. The destructor's queued item sets stop,
    // which ends the loop after that dispatch.
    void run()
    {
        wl_event_loop* loop = wl_display_get_event_loop(display);
        while (!stop) {
            wl_event_loop_dispatch(loop, -1);
            wl_display_flush_clients(display);
        }
    }

    // Only for resources whose user data is the Private (seats, keyboards, managers); handles and
    // plasma windows carry a Toplevel instead.
    static Private* of(wl_resource* resource) { return static_cast<Private*>(wl_resource_get_user_data(resource)); }

    static void destroyResource(wl_client*, wl_resource* resource) { wl_resource_destroy(resource); }

    // Called by libwayland when the keyboard is destroyed, by request or because its client went
    // away.
    static void keyboardGone(wl_resource* keyboard)
    {
        Private* self = of(keyboard);
        self->keyboards.erase(std::remove(self->keyboards.begin(), self->keyboards.end(), keyboard),
                              self->keyboards.end());
        self->keyboardCount = static_cast<int>(self->keyboards.size());
    }

    static void seatGone(wl_resource* seat)
    {
        Private* self = of(seat);
        self->seats.erase(std::remove(self->seats.begin(), self->seats.end(), seat), self->seats.end());
    }

    // A keyboard is handed out even when the seat does not advertise one; it gets the current
    // keymap at once, if there is one.
    static void getKeyboard(wl_client* client, wl_resource* seat, std::uint32_t id)
    {
        static const struct wl_keyboard_interface keyboardRequests = {destroyResource};
        Private* self = of(seat);
        wl_resource* keyboard = wl_resource_create(client, &wl_keyboard_interface, wl_resource_get_version(seat), id);
        wl_resource_set_implementation(keyboard, &keyboardRequests, self, keyboardGone);
        self->keyboards.push_back(keyboard);
        self->keyboardCount = static_cast<int>(self->keyboards.size());
        self->sendKeymap(keyboard);
    }

    // The seat offers no pointer or touch; a client asking anyway gets an object that does nothing.
    static void getInert(wl_client* client, wl_resource* seat, std::uint32_t id, const wl_interface* interface)
    {
        wl_resource* resource = wl_resource_create(client, interface, wl_resource_get_version(seat), id);
        wl_resource_set_implementation(resource, nullptr, nullptr, nullptr);
    }

    // Bound through the seat global created at version 7 in the constructor. Capabilities follow
    // withKeyboard; the name event goes only to clients whose version has it.
    static void bindSeat(wl_client* client, void* data, std::uint32_t version, std::uint32_t id)
    {
        static const struct wl_seat_interface seatRequests = {
            [](wl_client* c, wl_resource* seat, std::uint32_t i) { getInert(c, seat, i, &wl_pointer_interface); },
            getKeyboard,
            [](wl_client* c, wl_resource* seat, std::uint32_t i) { getInert(c, seat, i, &wl_touch_interface); },
            destroyResource,
        };
        auto* self = static_cast<Private*>(data);
        wl_resource* seat = wl_resource_create(client, &wl_seat_interface, static_cast<int>(version), id);
        wl_resource_set_implementation(seat, &seatRequests, self, seatGone);
        self->seats.push_back(seat);
        wl_seat_send_capabilities(seat, self->withKeyboard ? WL_SEAT_CAPABILITY_KEYBOARD : 0);
        if (version >= WL_SEAT_NAME_SINCE_VERSION)
            wl_seat_send_name(seat, "seat0");
    }

    // The state array is empty, or holds just ACTIVATED; done closes the batch so the client
    // applies it.
    static void sendToplevelState(wl_resource* handle, const Toplevel& toplevel)
    {
        wl_array states;
        wl_array_init(&states);
        if (toplevel.activated) {
            auto* state = static_cast<std::uint32_t*>(wl_array_add(&states, sizeof(std::uint32_t)));
            *state = ZWLR_FOREIGN_TOPLEVEL_HANDLE_V1_STATE_ACTIVATED;
        }
        zwlr_foreign_toplevel_handle_v1_send_state(handle, &states);
        wl_array_release(&states);
        zwlr_foreign_toplevel_handle_v1_send_done(handle);
    }

    // User data is null once closeToplevel has cut the handle loose, and then there is no list to
    // remove it from.
    static void handleGone(wl_resource* handle)
    {
        auto* toplevel = static_cast<Toplevel*>(wl_resource_get_user_data(handle));
        if (toplevel)
            toplevel->handles.erase(std::remove(toplevel->handles.begin(), toplevel->handles.end(), handle),
                                    toplevel->handles.end());
    }

    // Tells the client of `manager` about `toplevel` through a new handle.
    void announceToplevel(wl_resource* manager, Toplevel& toplevel)
    {
        // Every request but destroy is accepted and ignored.
        static const struct zwlr_foreign_toplevel_handle_v1_interface handleRequests = {
            [](wl_client*, wl_resource*) {},
            [](wl_client*, wl_resource*) {},
            [](wl_client*, wl_resource*) {},
            [](wl_client*, wl_resource*) {},
            [](wl_client*, wl_resource*, wl_resource*) {},
            [](wl_client*, wl_resource*) {},
            [](wl_client*, wl_resource*, wl_resource*, std::int32_t, std::int32_t, std::int32_t, std::int32_t) {},
            destroyResource,
            [](wl_client*, wl_resource*, wl_resource*) {},
            [](wl_client*, wl_resource*) {},
        };
        wl_resource* handle =
            wl_resource_create(wl_resource_get_client(manager), &zwlr_foreign_toplevel_handle_v1_interface,
                               wl_resource_get_version(manager), 0);
        wl_resource_set_implementation(handle, &handleRequests, &toplevel, handleGone);
        toplevel.handles.push_back(handle);
        zwlr_foreign_toplevel_manager_v1_send_toplevel(manager, handle);
        zwlr_foreign_toplevel_handle_v1_send_app_id(handle, toplevel.appId.constData());
        sendToplevelState(handle, toplevel);
    }

    // finishToplevelList removes the manager itself and clears the user data before destroying it,
    // so the destroy callback that follows finds null and does not remove it twice.
    static void toplevelManagerGone(wl_resource* manager)
    {
        Private* self = of(manager);
        if (!self)
            return;
        self->toplevelManagers.erase(std::remove(self->toplevelManagers.begin(), self->toplevelManagers.end(), manager),
                                     self->toplevelManagers.end());
        self->toplevelManagerCount = static_cast<int>(self->toplevelManagers.size());
    }

    // The list ends for the client of `manager`: finished, and the object is gone.
    void finishToplevelList(wl_resource* manager)
    {
        // The client learns the list has ended before the object is destroyed on the server side.
        zwlr_foreign_toplevel_manager_v1_send_finished(manager);
        toplevelManagerGone(manager);
        wl_resource_set_user_data(manager, nullptr);
        wl_resource_destroy(manager);
    }

    // The manager's stop request ends the list for that client. A new binder is told at once about
    // each toplevel that already exists.
    static void bindToplevelManager(wl_client* client, void* data, std::uint32_t version, std::uint32_t id)
    {
        static const struct zwlr_foreign_toplevel_manager_v1_interface managerRequests = {
            [](wl_client*, wl_resource* manager) {
                if (Private* self = of(manager))
                    self->finishToplevelList(manager);
            },
        };
        auto* self = static_cast<Private*>(data);
        wl_resource* manager =
            wl_resource_create(client, &zwlr_foreign_toplevel_manager_v1_interface, static_cast<int>(version), id);
        wl_resource_set_implementation(manager, &managerRequests, self, toplevelManagerGone);
        self->toplevelManagers.push_back(manager);
        self->toplevelManagerCount = static_cast<int>(self->toplevelManagers.size());
        for (auto& toplevel : self->toplevels)
            self->announceToplevel(manager, *toplevel);
    }

    // Sends ACTIVE when activated, otherwise an empty state.
    static void sendPlasmaState(wl_resource* window, const Toplevel& toplevel)
    {
        org_kde_plasma_window_send_state_changed(
            window, toplevel.activated ? ORG_KDE_PLASMA_WINDOW_MANAGEMENT_STATE_ACTIVE : 0);
    }

    static void plasmaWindowGone(wl_resource* window)
    {
        auto* toplevel = static_cast<Toplevel*>(wl_resource_get_user_data(window));
        if (toplevel)
            toplevel->plasmaWindows.erase(
                std::remove(toplevel->plasmaWindows.begin(), toplevel->plasmaWindows.end(), window),
                toplevel->plasmaWindows.end());
    }

    // A client asks for the window KDE's list named: it learns its app_id and state, then that the
    // first description is complete. A window that has gone meanwhile is unmapped at once.
    static void getPlasmaWindow(wl_client* client, wl_resource* management, std::uint32_t id, std::uint32_t number)
    {
        // Only destroy is handled.
        static const struct org_kde_plasma_window_interface windowRequests = {
            nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, destroyResource,
            nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
        };
        Private* self = of(management);
        wl_resource* window =
            wl_resource_create(client, &org_kde_plasma_window_interface, wl_resource_get_version(management), id);
        Toplevel* toplevel = nullptr;
        for (auto& candidate : self->toplevels) {
            if (candidate->number == static_cast<int>(number))
                toplevel = candidate.get();
        }
        wl_resource_set_implementation(window, &windowRequests, toplevel, plasmaWindowGone);
        if (!toplevel) {
            org_kde_plasma_window_send_unmapped(window);
            return;
        }
        toplevel->plasmaWindows.push_back(window);
        org_kde_plasma_window_send_app_id_changed(window, toplevel->appId.constData());
        sendPlasmaState(window, *toplevel);
        // initial_state goes only to clients whose version has that event.
        if (wl_resource_get_version(window) >= ORG_KDE_PLASMA_WINDOW_INITIAL_STATE_SINCE_VERSION)
            org_kde_plasma_window_send_initial_state(window);
    }

    static void plasmaManagerGone(wl_resource* management)
    {
        Private* self = of(management);
        self->plasmaManagers.erase(std::remove(self->plasmaManagers.begin(), self->plasmaManagers.end(), management),
                                   self->plasmaManagers.end());
    }

    // Each existing toplevel is announced by number; a client then asks for it through get_window,
    // handled by getPlasmaWindow. Its other two requests are ignored.
    static void bindPlasmaManager(wl_client* client, void* data, std::uint32_t version, std::uint32_t id)
    {
        static const struct org_kde_plasma_window_management_interface managementRequests = {
            [](wl_client*, wl_resource*, std::uint32_t) {},
            getPlasmaWindow,
            [](wl_client*, wl_resource*, std::uint32_t, const char*) {},
        };
        auto* self = static_cast<Private*>(data);
        wl_resource* management =
            wl_resource_create(client, &org_kde_plasma_window_management_interface, static_cast<int>(version), id);
        wl_resource_set_implementation(management, &managementRequests, self, plasmaManagerGone);
        self->plasmaManagers.push_back(management);
        for (auto& toplevel : self->toplevels)
            org_kde_plasma_window_management_send_window(management, static_cast<std::uint32_t>(toplevel->number));
    }
};

// The socket is bound at the given path (created here, not by libwayland). On any failure error is
// set and no thread starts, so every method that checks thread.joinable() then does nothing.
MiniCompositor::MiniCompositor(const QString& socketPath, bool withKeyboard)
    : d(std::make_unique<Private>())
{
    d->withKeyboard = withKeyboard;
    d->socketPath = socketPath;
    d->display = wl_display_create();
    wl_global_create(d->display, &wl_seat_interface, 7, d.get(), Private::bindSeat);

    const QByteArray path = socketPath.toLocal8Bit();
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // sun_path must keep room for the closing NUL, which the zeroed address supplies: with a
    // 108-byte sun_path, 107 bytes are accepted and 108 rejected.
    if (path.size() >= static_cast<int>(sizeof address.sun_path)) {
        d->error = QStringLiteral("socket path too long: ") + socketPath;
        return;
    }
    std::memcpy(address.sun_path, path.constData(), static_cast<size_t>(path.size()));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(fd, 8) != 0 ||
        wl_display_add_socket_fd(d->display, fd) != 0) {
        d->error =
            QStringLiteral("cannot listen on %1: %2").arg(socketPath, QString::fromLocal8Bit(std::strerror(errno)));
        if (fd >= 0)
            ::close(fd);
        return;
    }
    // Non-blocking so the drain loop in woken ends when the pipe is empty.
    if (::pipe2(d->wakeFds, O_CLOEXEC | O_NONBLOCK) != 0) {
        d->error = QStringLiteral("no pipe for the compositor's thread");
        return;
    }
    d->wakeSource = wl_event_loop_add_fd(wl_display_get_event_loop(d->display), d->wakeFds[0], WL_EVENT_READABLE,
                                         Private::woken, d.get());
    // Started last: from here on only this thread touches the display.
    d->thread = std::thread([this] { d->run(); });
}

// Clients are destroyed and stop set on the compositor's thread; once it has joined, the event
// source is removed before the display it belongs to is destroyed. The socket file is removed on
// every path.
MiniCompositor::~MiniCompositor()
{
    if (d->thread.joinable()) {
        d->runInServer([this] {
            wl_display_destroy_clients(d->display);
            d->stop = true;
        });
        d->thread.join();
    }
    if (d->wakeSource)
        wl_event_source_remove(d->wakeSource);
    wl_display_destroy(d->display);
    for (int fd : d->wakeFds) {
        if (fd >= 0)
            ::close(fd);
    }
    ::unlink(d->socketPath.toLocal8Bit().constData());
}

bool MiniCompositor::isListening() const
{
    // True exactly when the constructor reached starting the thread.
    return d->error.isEmpty();
}

QString MiniCompositor::error() const
{
    return d->error;
}

// The new keymap is stored and sent again to every bound keyboard; an empty one is stored but
// sends nothing.
void MiniCompositor::setKeymap(const QByteArray& keymap)
{
    if (!d->thread.joinable())
        return;
    d->runInServer([this, keymap] {
        d->keymap = keymap;
        for (wl_resource* keyboard : d->keyboards)
            d->sendKeymap(keyboard);
    });
}

// Seats are told the new capabilities; keyboard objects already handed out stay alive.
void MiniCompositor::setHasKeyboard(bool hasKeyboard)
{
    if (!d->thread.joinable())
        return;
    d->runInServer([this, hasKeyboard] {
        d->withKeyboard = hasKeyboard;
        for (wl_resource* seat : d->seats)
            wl_seat_send_capabilities(seat, hasKeyboard ? WL_SEAT_CAPABILITY_KEYBOARD : 0);
    });
}

int MiniCompositor::keyboardCount() const
{
    // Read from the atomic mirror, without going through the compositor's thread.
    return d->keyboardCount;
}

// Counted on the compositor's thread, as the client list belongs to it; 0 when not listening.
int MiniCompositor::clientCount() const
{
    int count = 0;
    if (d->thread.joinable()) {
        d->runInServer([this, &count] {
            wl_client* client = nullptr;
            wl_client_for_each(client, wl_display_get_client_list(d->display))
            {
                ++count;
            }
        });
    }
    return count;
}

// Creates the foreign toplevel global at version 3; calling it again changes nothing.
void MiniCompositor::offerToplevels()
{
    if (!d->thread.joinable())
        return;
    d->runInServer([this] {
        if (!d->toplevelGlobal)
            d->toplevelGlobal = wl_global_create(d->display, &zwlr_foreign_toplevel_manager_v1_interface, 3, d.get(),
                                                 Private::bindToplevelManager);
    });
}

// Creates KDE's window management global at version 16; calling it again changes nothing.
void MiniCompositor::offerPlasmaWindows()
{
    if (!d->thread.joinable())
        return;
    d->runInServer([this] {
        if (!d->plasmaGlobal)
            d->plasmaGlobal = wl_global_create(d->display, &org_kde_plasma_window_management_interface, 16, d.get(),
                                               Private::bindPlasmaManager);
    });
}

// Returns the new number (1, 2, … in order) or 0 when not listening. Current binders of either
// global hear of the window before it is stored.
int MiniCompositor::openToplevel(const QByteArray& appId)
{
    int number = 0;
    if (!d->thread.joinable())
        return number;
    d->runInServer([this, appId, &number] {
        auto toplevel = std::make_unique<Private::Toplevel>();
        toplevel->number = number = ++d->lastToplevel;
        toplevel->appId = appId;
        for (wl_resource* manager : d->toplevelManagers)
            d->announceToplevel(manager, *toplevel);
        for (wl_resource* management : d->plasmaManagers)
            org_kde_plasma_window_management_send_window(management, static_cast<std::uint32_t>(toplevel->number));
        d->toplevels.push_back(std::move(toplevel));
    });
    return number;
}

// Events go only to toplevels whose state changes. With 1 active, activating 2 sends 1 a state
// without ACTIVATED and 2 one with it; a number that matches nothing deactivates all.
void MiniCompositor::activateToplevel(int number)
{
    if (!d->thread.joinable())
        return;
    d->runInServer([this, number] {
        for (auto& toplevel : d->toplevels) {
            const bool activated = toplevel->number == number;
            if (toplevel->activated == activated)
                continue;
            toplevel->activated = activated;
            for (wl_resource* handle : toplevel->handles)
                Private::sendToplevelState(handle, *toplevel);
            for (wl_resource* window : toplevel->plasmaWindows)
                Private::sendPlasmaState(window, *toplevel);
        }
    });
}

// An unknown number does nothing; since numbers are never reused, closing twice is harmless.
void MiniCompositor::closeToplevel(int number)
{
    if (!d->thread.joinable())
        return;
    d->runInServer([this, number] {
        for (auto it = d->toplevels.begin(); it != d->toplevels.end(); ++it) {
            if ((*it)->number != number)
                continue;
            // The handles stay until their clients destroy them, but no longer name the window.
            for (wl_resource* handle : (*it)->handles) {
                zwlr_foreign_toplevel_handle_v1_send_closed(handle);
                wl_resource_set_user_data(handle, nullptr);
            }
            for (wl_resource* window : (*it)->plasmaWindows) {
                org_kde_plasma_window_send_unmapped(window);
                wl_resource_set_user_data(window, nullptr);
            }
            d->toplevels.erase(it);
            return;
        }
    });
}

void MiniCompositor::finishToplevels()
{
    if (!d->thread.joinable())
        return;
    d->runInServer([this] {
        // Copied because finishToplevelList removes each manager from toplevelManagers while this
        // loop runs.
        const std::vector<wl_resource*> managers = d->toplevelManagers;
        for (wl_resource* manager : managers)
            d->finishToplevelList(manager);
    });
}

int MiniCompositor::toplevelListCount() const
{
    // Read from the atomic mirror, without going through the compositor's thread.
    return d->toplevelManagerCount;
}

// Compiles a keymap with evdev rules and pc105 and no options, ignoring XKB environment variables
// so the host cannot change it. The result is empty when the keymap cannot be compiled.
QByteArray MiniCompositor::keymapOf(const char* layout, const char* variant)
{
    QByteArray text;
    xkb_context* context = xkb_context_new(XKB_CONTEXT_NO_ENVIRONMENT_NAMES);
    xkb_rule_names names{"evdev", "pc105", layout, variant, ""};
    xkb_keymap* keymap = context ? xkb_keymap_new_from_names(context, &names, XKB_KEYMAP_COMPILE_NO_FLAGS) : nullptr;
    if (keymap) {
        char* string = xkb_keymap_get_as_string(keymap, XKB_KEYMAP_FORMAT_TEXT_V1);
        // The string from xkbcommon is copied into the QByteArray before it is freed.
        text = string;
        std::free(string);
        xkb_keymap_unref(keymap);
    }
    xkb_context_unref(context);
    return text;
}
