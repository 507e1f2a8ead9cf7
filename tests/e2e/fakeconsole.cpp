// SPDX-License-Identifier: GPL-3.0-or-later
// A simulated console for the end-to-end tests, loaded into the keyweave process with LD_PRELOAD
// so that its functions take the place of the real hidapi library's, of libudev's device monitor
// and, for two paths, of open() (with ioctl() for the second). It is driven from the test through
// the directory that KEYWEAVE_FAKE_CONSOLE names:
//
//   attached  while this file exists, hid_enumerate finds the console (vendor 0x03EB, product
//             0x2402) and gives "<dir>/node" as its hidraw node;
//   node      a SOCK_SEQPACKET socket the test listens on. Opening the node's path connects to
//             it, so the program reads the test's messages as input reports and the test gets
//             every output report as one message, boundaries kept as by a hidraw node. The test
//             unplugs the console by ending its side of the connection;
//   udev      a FIFO standing for udev's hidraw events, one byte each: 'A' the console was
//             added, 'O' another HID device was added, 'R' the console was removed;
//   uinput    where the program's virtual keyboard goes: opening /dev/uinput opens this plain
//             file for appending, its device ioctls succeed without doing anything, and the test
//             reads the input events the program writes;
//   log       what the program did, one line per call, appended with a single write each:
//               "loaded <pid>", "enumerate 03eb:2402 found|none", "open-node nonblocking=<0|1>",
//               "open-node-failed <reason>", "udev-watch", "udev-unwatch", "udev-event <A|O|R>",
//               "init", "exit", "uinput-open", "uinput-create", "uinput-destroy", and
//               "hidapi-<call>" for hidapi calls a Linux build never makes.
//
// No threads and no event loop: the program waits for the node and the monitor with its own.
#include <hidapi.h>
#include <libudev.h>
#include <linux/uinput.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

constexpr unsigned short kVendorId = 0x03EB;
constexpr unsigned short kProductId = 0x2402;

std::string controlPath(const char* name)
{
    const char* dir = std::getenv("KEYWEAVE_FAKE_CONSOLE");
    if (dir == nullptr || *dir == '\0')
        return std::string();
    return std::string(dir) + "/" + name;
}

using OpenFunction = int (*)(const char*, int, ...);

int realOpen(const char* path, int flags, mode_t mode = 0)
{
    static const auto next = reinterpret_cast<OpenFunction>(::dlsym(RTLD_NEXT, "open"));
    return next(path, flags, mode);
}

void logLine(const std::string& line)
{
    const std::string path = controlPath("log");
    if (path.empty())
        return;
    const int fd = realOpen(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0)
        return;
    const std::string text = line + "\n";
    // One write per line: O_APPEND keeps lines whole for the test that reads along.
    ssize_t written = ::write(fd, text.data(), text.size());
    (void)written;
    ::close(fd);
}

bool isAttached()
{
    const std::string path = controlPath("attached");
    struct stat info;
    return !path.empty() && ::stat(path.c_str(), &info) == 0;
}

// The node: a connection to the test's socket.
int openNode(int flags)
{
    if (!isAttached()) {
        logLine("open-node-failed not attached");
        errno = ENOENT;
        return -1;
    }
    const int type =
        SOCK_SEQPACKET | ((flags & O_NONBLOCK) ? SOCK_NONBLOCK : 0) | ((flags & O_CLOEXEC) ? SOCK_CLOEXEC : 0);
    const int fd = ::socket(AF_UNIX, type, 0);
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", controlPath("node").c_str());
    if (fd < 0 || ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        const int error = errno;
        logLine(std::string("open-node-failed ") + std::strerror(error));
        if (fd >= 0)
            ::close(fd);
        errno = error;
        return -1;
    }
    logLine(std::string("open-node nonblocking=") + ((flags & O_NONBLOCK) ? "1" : "0"));
    return fd;
}

// The virtual keyboard's device: the file the test reads.
int uinputFd = -1;

int openUInput(int flags)
{
    const int fd = realOpen(controlPath("uinput").c_str(), O_WRONLY | O_APPEND | O_CREAT | (flags & O_CLOEXEC), 0644);
    if (fd >= 0) {
        uinputFd = fd;
        logLine("uinput-open");
    }
    return fd;
}

int interceptOpen(const char* path, int flags, va_list args)
{
    const mode_t mode = (flags & (O_CREAT | O_TMPFILE)) ? static_cast<mode_t>(va_arg(args, int)) : 0;
    const std::string node = controlPath("node");
    if (path != nullptr && !node.empty() && node == path)
        return openNode(flags);
    if (path != nullptr && !node.empty() && std::strcmp(path, "/dev/uinput") == 0)
        return openUInput(flags);
    return realOpen(path, flags, mode);
}

__attribute__((constructor)) void announceLoading()
{
    logLine("loaded " + std::to_string(::getpid()));
}

} // namespace

// --- open ------------------------------------------------------------------------------------

extern "C" int open(const char* path, int flags, ...)
{
    va_list args;
    va_start(args, flags);
    const int fd = interceptOpen(path, flags, args);
    va_end(args);
    return fd;
}

extern "C" int open64(const char* path, int flags, ...)
{
    va_list args;
    va_start(args, flags);
    const int fd = interceptOpen(path, flags, args);
    va_end(args);
    return fd;
}

// --- ioctl: the virtual keyboard's set-up ----------------------------------------------------

extern "C" int ioctl(int fd, unsigned long request, ...)
{
    va_list args;
    va_start(args, request);
    void* argument = va_arg(args, void*);
    va_end(args);
    if (fd >= 0 && fd == uinputFd) {
        if (request == UI_DEV_CREATE)
            logLine("uinput-create");
        else if (request == UI_DEV_DESTROY)
            logLine("uinput-destroy");
        return 0;
    }
    using IoctlFunction = int (*)(int, unsigned long, ...);
    static const auto next = reinterpret_cast<IoctlFunction>(::dlsym(RTLD_NEXT, "ioctl"));
    return next(fd, request, argument);
}

// --- hidapi ----------------------------------------------------------------------------------

int hid_init(void)
{
    logLine("init");
    return 0;
}

int hid_exit(void)
{
    logLine("exit");
    return 0;
}

hid_device_info* hid_enumerate(unsigned short vendor_id, unsigned short product_id)
{
    char name[32];
    std::snprintf(name, sizeof name, "%04x:%04x", vendor_id, product_id);
    if (vendor_id != kVendorId || product_id != kProductId || !isAttached()) {
        logLine(std::string("enumerate ") + name + " none");
        return nullptr;
    }
    logLine(std::string("enumerate ") + name + " found");
    auto* device = static_cast<hid_device_info*>(std::calloc(1, sizeof(hid_device_info)));
    device->path = ::strdup(controlPath("node").c_str());
    device->vendor_id = vendor_id;
    device->product_id = product_id;
    device->bus_type = HID_API_BUS_USB;
    return device;
}

void hid_free_enumeration(hid_device_info* devices)
{
    while (devices != nullptr) {
        hid_device_info* next = devices->next;
        std::free(devices->path);
        std::free(devices);
        devices = next;
    }
}

// A Linux build reaches the console through its node; these say so if it ever does not.
hid_device* hid_open(unsigned short, unsigned short, const wchar_t*)
{
    logLine("hidapi-open");
    return nullptr;
}

int hid_set_nonblocking(hid_device*, int)
{
    logLine("hidapi-set-nonblocking");
    return -1;
}

int hid_read(hid_device*, unsigned char*, size_t)
{
    logLine("hidapi-read");
    return -1;
}

int hid_write(hid_device*, const unsigned char*, size_t)
{
    logLine("hidapi-write");
    return -1;
}

void hid_close(hid_device*)
{
    logLine("hidapi-close");
}

const wchar_t* hid_error(hid_device*)
{
    return L"no such device";
}

// --- libudev's device monitor ------------------------------------------------------------------

struct udev
{
    int references = 1;
};

struct udev_monitor
{
    udev* context = nullptr;
    int fd = -1;
    bool hidraw = false;
};

struct udev_device
{
    char action[8] = {};
    char hidId[32] = {};
    udev_device* parent = nullptr; // the HID device, owned by its child
};

udev* udev_new(void)
{
    return new udev;
}

udev* udev_unref(udev* context)
{
    if (context != nullptr && --context->references == 0)
        delete context;
    return nullptr;
}

udev_monitor* udev_monitor_new_from_netlink(udev* context, const char* name)
{
    if (context == nullptr || name == nullptr || std::strcmp(name, "udev") != 0)
        return nullptr;
    auto* monitor = new udev_monitor;
    monitor->context = context;
    return monitor;
}

int udev_monitor_filter_add_match_subsystem_devtype(udev_monitor* monitor, const char* subsystem, const char*)
{
    monitor->hidraw = subsystem != nullptr && std::strcmp(subsystem, "hidraw") == 0;
    return 0;
}

int udev_monitor_enable_receiving(udev_monitor* monitor)
{
    // Read-write, so that the FIFO never reports the test's end as gone.
    monitor->fd = realOpen(controlPath("udev").c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (monitor->fd < 0 || !monitor->hidraw)
        return -1;
    logLine("udev-watch");
    return 0;
}

int udev_monitor_get_fd(udev_monitor* monitor)
{
    return monitor->fd;
}

udev_monitor* udev_monitor_unref(udev_monitor* monitor)
{
    if (monitor != nullptr) {
        if (monitor->fd >= 0) {
            ::close(monitor->fd);
            logLine("udev-unwatch");
        }
        delete monitor;
    }
    return nullptr;
}

udev_device* udev_monitor_receive_device(udev_monitor* monitor)
{
    char event = 0;
    if (::read(monitor->fd, &event, 1) != 1)
        return nullptr;
    logLine(std::string("udev-event ") + event);
    auto* device = new udev_device;
    device->parent = new udev_device;
    std::snprintf(device->action, sizeof device->action, "%s", event == 'R' ? "remove" : "add");
    std::snprintf(device->parent->hidId, sizeof device->parent->hidId, "0003:%08X:%08X",
                  event == 'O' ? 0x046Du : unsigned(kVendorId), event == 'O' ? 0xC52Bu : unsigned(kProductId));
    return device;
}

const char* udev_device_get_action(udev_device* device)
{
    return device->action;
}

udev_device* udev_device_get_parent_with_subsystem_devtype(udev_device* device, const char* subsystem, const char*)
{
    return subsystem != nullptr && std::strcmp(subsystem, "hid") == 0 ? device->parent : nullptr;
}

const char* udev_device_get_property_value(udev_device* device, const char* key)
{
    return key != nullptr && std::strcmp(key, "HID_ID") == 0 ? device->hidId : nullptr;
}

udev_device* udev_device_unref(udev_device* device)
{
    if (device != nullptr) {
        delete device->parent;
        delete device;
    }
    return nullptr;
}
