// SPDX-License-Identifier: GPL-3.0-or-later
#include "minicompositor.h"

#include <wayland-server.h>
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

struct MiniCompositor::Private
{
    wl_display* display = nullptr;
    bool withKeyboard = true;
    QByteArray keymap;
    std::vector<wl_resource*> keyboards;
    std::vector<wl_resource*> seats;
    std::atomic<int> keyboardCount{0};
    QString error;
    QString socketPath;

    // Work for the compositor's thread, which alone touches the display once it runs.
    std::thread thread;
    int wakeFds[2] = {-1, -1};
    wl_event_source* wakeSource = nullptr;
    std::mutex queueLock;
    std::vector<std::function<void()>> queue;
    bool stop = false;

    void sendKeymap(wl_resource* keyboard)
    {
        if (keymap.isEmpty())
            return;
        const int fd = ::memfd_create("keymap", MFD_CLOEXEC);
        if (fd < 0)
            return;
        // The size counts the closing NUL.
        const QByteArray text = keymap + '\0';
        if (::write(fd, text.constData(), static_cast<size_t>(text.size())) == text.size())
            wl_keyboard_send_keymap(keyboard, WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1, fd,
                                    static_cast<std::uint32_t>(text.size()));
        ::close(fd);
    }

    // Runs `work` on the compositor's thread and returns when it is done.
    void runInServer(std::function<void()> work)
    {
        std::promise<void> done;
        {
            std::lock_guard<std::mutex> guard(queueLock);
            queue.push_back([&] {
                work();
                done.set_value();
            });
        }
        const char byte = 1;
        if (::write(wakeFds[1], &byte, 1) == 1)
            done.get_future().wait();
    }

    static int woken(int fd, std::uint32_t, void* data)
    {
        auto* self = static_cast<Private*>(data);
        char bytes[64];
        while (::read(fd, bytes, sizeof bytes) > 0) {
        }
        std::vector<std::function<void()>> work;
        {
            std::lock_guard<std::mutex> guard(self->queueLock);
            work.swap(self->queue);
        }
        for (auto& item : work)
            item();
        return 0;
    }

    void run()
    {
        wl_event_loop* loop = wl_display_get_event_loop(display);
        while (!stop) {
            wl_event_loop_dispatch(loop, -1);
            wl_display_flush_clients(display);
        }
    }

    static Private* of(wl_resource* resource) { return static_cast<Private*>(wl_resource_get_user_data(resource)); }

    static void destroyResource(wl_client*, wl_resource* resource) { wl_resource_destroy(resource); }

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
};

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
    if (::pipe2(d->wakeFds, O_CLOEXEC | O_NONBLOCK) != 0) {
        d->error = QStringLiteral("no pipe for the compositor's thread");
        return;
    }
    d->wakeSource = wl_event_loop_add_fd(wl_display_get_event_loop(d->display), d->wakeFds[0], WL_EVENT_READABLE,
                                         Private::woken, d.get());
    d->thread = std::thread([this] { d->run(); });
}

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
    return d->error.isEmpty();
}

QString MiniCompositor::error() const
{
    return d->error;
}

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
    return d->keyboardCount;
}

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

QByteArray MiniCompositor::keymapOf(const char* layout, const char* variant)
{
    QByteArray text;
    xkb_context* context = xkb_context_new(XKB_CONTEXT_NO_ENVIRONMENT_NAMES);
    xkb_rule_names names{"evdev", "pc105", layout, variant, ""};
    xkb_keymap* keymap = context ? xkb_keymap_new_from_names(context, &names, XKB_KEYMAP_COMPILE_NO_FLAGS) : nullptr;
    if (keymap) {
        char* string = xkb_keymap_get_as_string(keymap, XKB_KEYMAP_FORMAT_TEXT_V1);
        text = string;
        std::free(string);
        xkb_keymap_unref(keymap);
    }
    xkb_context_unref(context);
    return text;
}
