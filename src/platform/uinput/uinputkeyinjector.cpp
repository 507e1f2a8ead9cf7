// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/uinput/uinputkeyinjector.h"

#include "platform/uinput/uinputlayout.h"

#include <QtGlobal>

#include <linux/input-event-codes.h>
#include <linux/uinput.h>

#include <cerrno>
#include <cstddef>
#include <cstring>
#include <fcntl.h>
#include <iterator>
#include <sys/ioctl.h>
#include <unistd.h>

namespace {

struct KeyPair
{
    std::uint8_t virtualKey;
    int linuxKey;
};

// The keys of the key table with the Linux key at the same place on a US keyboard. Print Screen
// is KEY_SYSRQ on PC keyboards; KEY_PRINT is a different key that layouts rarely map.
constexpr KeyPair kKeys[] = {
    {0x1B, KEY_ESC},      {0x09, KEY_TAB},        {0xA2, KEY_LEFTCTRL},   {0xA4, KEY_LEFTALT},    {0xA0, KEY_LEFTSHIFT},
    {0x5B, KEY_LEFTMETA}, {0xA3, KEY_RIGHTCTRL},  {0xA5, KEY_RIGHTALT},   {0xA1, KEY_RIGHTSHIFT}, {0x5C, KEY_RIGHTMETA},
    {0x20, KEY_SPACE},    {0x0D, KEY_ENTER},      {0x25, KEY_LEFT},       {0x27, KEY_RIGHT},      {0x26, KEY_UP},
    {0x28, KEY_DOWN},     {0x91, KEY_SCROLLLOCK}, {0x2C, KEY_SYSRQ},      {0x2D, KEY_INSERT},     {0x13, KEY_PAUSE},
    {0x24, KEY_HOME},     {0x23, KEY_END},        {0x2E, KEY_DELETE},     {0x21, KEY_PAGEUP},     {0x22, KEY_PAGEDOWN},
    {0x70, KEY_F1},       {0x71, KEY_F2},         {0x72, KEY_F3},         {0x73, KEY_F4},         {0x74, KEY_F5},
    {0x75, KEY_F6},       {0x76, KEY_F7},         {0x77, KEY_F8},         {0x78, KEY_F9},         {0x79, KEY_F10},
    {0x7A, KEY_F11},      {0x7B, KEY_F12},        {0x30, KEY_0},          {0x31, KEY_1},          {0x32, KEY_2},
    {0x33, KEY_3},        {0x34, KEY_4},          {0x35, KEY_5},          {0x36, KEY_6},          {0x37, KEY_7},
    {0x38, KEY_8},        {0x39, KEY_9},          {0xBD, KEY_MINUS},      {0xBB, KEY_EQUAL},      {0x08, KEY_BACKSPACE},
    {0x41, KEY_A},        {0x42, KEY_B},          {0x43, KEY_C},          {0x44, KEY_D},          {0x45, KEY_E},
    {0x46, KEY_F},        {0x47, KEY_G},          {0x48, KEY_H},          {0x49, KEY_I},          {0x4A, KEY_J},
    {0x4B, KEY_K},        {0x4C, KEY_L},          {0x4D, KEY_M},          {0x4E, KEY_N},          {0x4F, KEY_O},
    {0x50, KEY_P},        {0x51, KEY_Q},          {0x52, KEY_R},          {0x53, KEY_S},          {0x54, KEY_T},
    {0x55, KEY_U},        {0x56, KEY_V},          {0x57, KEY_W},          {0x58, KEY_X},          {0x59, KEY_Y},
    {0x5A, KEY_Z},        {0x60, KEY_KP0},        {0x61, KEY_KP1},        {0x62, KEY_KP2},        {0x63, KEY_KP3},
    {0x64, KEY_KP4},      {0x65, KEY_KP5},        {0x66, KEY_KP6},        {0x67, KEY_KP7},        {0x68, KEY_KP8},
    {0x69, KEY_KP9},      {0x6F, KEY_KPSLASH},    {0x6A, KEY_KPASTERISK}, {0x6D, KEY_KPMINUS},    {0x6B, KEY_KPPLUS},
    {0x6E, KEY_KPDOT},
};

const char kDeviceName[] = "Keyweave virtual keyboard";
const char kRuleAdvice[] = "Install Keyweave's udev rule 61-keyweave-uinput.rules as the README shows";

bool writeAll(int fd, const void* data, std::size_t size)
{
    const char* bytes = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t written = ::write(fd, bytes, size);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        bytes += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}

bool ioctlRetrying(int fd, unsigned long request, long argument)
{
    int result;
    do {
        result = ::ioctl(fd, request, argument);
    } while (result < 0 && errno == EINTR);
    return result >= 0;
}

// Declares the keys and names the device. Kernels before 4.5 know no UI_DEV_SETUP and take the
// description as a write instead.
bool describeDevice(int fd)
{
    if (!ioctlRetrying(fd, UI_SET_EVBIT, EV_KEY))
        return false;
    // The whole keyboard range, not just the keys of the table: udev tags a device as a keyboard
    // only when it has every key from KEY_ESC to KEY_S, brackets included, and desktops treat an
    // input device according to that tag.
    for (int key = KEY_ESC; key < BTN_MISC; ++key) {
        if (!ioctlRetrying(fd, UI_SET_KEYBIT, key))
            return false;
    }

    uinput_setup setup{};
    setup.id.bustype = BUS_VIRTUAL;
    setup.id.version = 1;
    std::strncpy(setup.name, kDeviceName, UINPUT_MAX_NAME_SIZE - 1);
    if (::ioctl(fd, UI_DEV_SETUP, &setup) == 0)
        return true;
    if (errno != EINVAL && errno != ENOTTY)
        return false;

    uinput_user_dev legacy{};
    legacy.id = setup.id;
    std::strncpy(legacy.name, kDeviceName, UINPUT_MAX_NAME_SIZE - 1);
    return writeAll(fd, &legacy, sizeof legacy);
}

} // namespace

std::unique_ptr<UInputKeyInjector> UInputKeyInjector::open(const std::string& devicePath, std::string* problem)
{
    auto fail = [problem](const std::string& reason) {
        if (problem)
            *problem = reason;
        return nullptr;
    };

    // Non-blocking, as a writer of uinput must never wait: the kernel takes events at once.
    const int fd = ::open(devicePath.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        const int error = errno;
        if (error == ENOENT)
            return fail("the virtual keyboard device " + devicePath +
                        " does not exist (the kernel's uinput module is not loaded). " + kRuleAdvice +
                        ": it also creates the device. Or load the module with \"sudo modprobe uinput\".");
        if (error == EACCES || error == EPERM)
            return fail("this user may not open " + devicePath + " to create a virtual keyboard. " + kRuleAdvice +
                        ", then log out and in again.");
        return fail("the virtual keyboard device " + devicePath + " cannot be opened: " + std::strerror(error) + ".");
    }

    if (!describeDevice(fd) || !ioctlRetrying(fd, UI_DEV_CREATE, 0)) {
        const int error = errno;
        ::close(fd);
        return fail("no virtual keyboard could be created through " + devicePath + ": " + std::strerror(error) + ".");
    }
    // The session notices the new device a moment later; the first key comes from the console
    // long after that.
    return std::unique_ptr<UInputKeyInjector>(new UInputKeyInjector(fd, true));
}

std::unique_ptr<UInputKeyInjector> UInputKeyInjector::writingTo(int fd)
{
    return std::unique_ptr<UInputKeyInjector>(new UInputKeyInjector(fd, false));
}

UInputKeyInjector::UInputKeyInjector(int fd, bool ownsDevice)
    : m_fd(fd)
    , m_ownsDevice(ownsDevice)
{}

UInputKeyInjector::~UInputKeyInjector()
{
    if (!m_ownsDevice)
        return;
    ioctlRetrying(m_fd, UI_DEV_DESTROY, 0);
    ::close(m_fd);
}

int UInputKeyInjector::keyFor(std::uint8_t virtualKey, bool keyUp)
{
    int key = m_layout ? m_layout->evdevCode(virtualKey) : linuxKeyCode(virtualKey);
    if (keyUp && m_pressedAs[virtualKey] != 0)
        key = m_pressedAs[virtualKey];
    m_pressedAs[virtualKey] = static_cast<std::uint16_t>(keyUp ? 0 : key);
    return key;
}

void UInputKeyInjector::useLayout(std::unique_ptr<UInputLayout> layout)
{
    m_layout = std::move(layout);
}

void UInputKeyInjector::keyEvent(std::uint8_t virtualKey, bool keyUp)
{
    const KeyEvent event{virtualKey, keyUp};
    keyEvents(&event, 1);
}

void UInputKeyInjector::keyEvents(const KeyEvent* events, std::size_t count)
{
    // The time stamps are left 0: the kernel stamps events written to uinput itself. Each key
    // event is a frame of its own, closed by its SYN_REPORT; an action of up to six keys fits the
    // buffer, a longer batch (held keys let go) is written in pieces of that size.
    constexpr std::size_t kKeysPerWrite = 8;
    input_event frames[2 * kKeysPerWrite]{};
    std::size_t used = 0;
    auto flush = [&] {
        if (used == 0)
            return;
        // One write for the frames: the kernel takes every event of it before the call returns,
        // in order, and no reader ever sees a key without its report.
        if (writeAll(m_fd, frames, used * sizeof(input_event))) {
            m_writeFailed = false;
        } else if (!m_writeFailed) {
            // Said once per run of failures, not for every key of a failing device.
            m_writeFailed = true;
            qWarning("uinput: cannot send key events: %s", std::strerror(errno));
        }
        used = 0;
    };
    for (std::size_t i = 0; i < count; ++i) {
        const int key = keyFor(events[i].virtualKey, events[i].keyUp);
        if (key == KEY_RESERVED) {
            qDebug("uinput: no key for virtual-key code 0x%02X, %s skipped", events[i].virtualKey,
                   events[i].keyUp ? "key-up" : "key-down");
            continue;
        }
        input_event& press = frames[used++];
        press = input_event{};
        press.type = EV_KEY;
        press.code = static_cast<decltype(press.code)>(key);
        press.value = events[i].keyUp ? 0 : 1;
        input_event& report = frames[used++];
        report = input_event{};
        report.type = EV_SYN;
        report.code = SYN_REPORT;
        report.value = 0;
        if (used == 2 * kKeysPerWrite)
            flush();
    }
    flush();
}

std::string UInputKeyInjector::name() const
{
    return "uinput";
}

int UInputKeyInjector::linuxKeyCode(std::uint8_t virtualKey)
{
    for (const KeyPair& key : kKeys) {
        if (key.virtualKey == virtualKey)
            return key.linuxKey;
    }
    return KEY_RESERVED;
}
