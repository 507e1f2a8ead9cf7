// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/keyboard/keyinjector.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

class UInputLayout;

// Keyboard backend for Linux through the kernel's uinput module: a virtual keyboard device of the
// program's own, which every application of the session receives keys from, including Wayland
// compositors and their clients, where XTest does not reach. Each virtual-key code is sent as the
// physical key (KEY_* code) that types it in the session's keyboard layout (UInputLayout), or,
// without one, as the key that carries it on a US keyboard. A key-up goes to the key that its
// key-down pressed, even when the layout has changed in between. Left and right modifiers are
// distinct keys. Each event is followed by its own SYN_REPORT, so that readers see every key
// event as a frame of its own, in call order; the frames of one call go to the kernel in one
// write.
class UInputKeyInjector final : public KeyInjector
{
public:
    static constexpr const char* kDefaultDevice = "/dev/uinput";

    // Opens the uinput node `devicePath` and creates the virtual keyboard on it. Returns null
    // when the node is missing, may not be opened or refuses the device; `problem` (if given)
    // then says why and what to do, in words for the user.
    static std::unique_ptr<UInputKeyInjector> open(const std::string& devicePath, std::string* problem);

    // Writes the event stream to `fd` without setting up a device: for reading the stream back
    // through a pipe. The caller keeps `fd` and closes it after the backend is gone.
    static std::unique_ptr<UInputKeyInjector> writingTo(int fd);

    // Destroys the virtual keyboard; the kernel releases whatever keys it still holds down.
    ~UInputKeyInjector() override;
    UInputKeyInjector(const UInputKeyInjector&) = delete;
    UInputKeyInjector& operator=(const UInputKeyInjector&) = delete;

    void keyEvent(std::uint8_t virtualKey, bool keyUp) override;
    void keyEvents(const KeyEvent* events, std::size_t count) override;
    std::string name() const override;

    // Types for `layout` from now on instead of US positions.
    void useLayout(std::unique_ptr<UInputLayout> layout);
    // The layout typed for, null for US positions.
    UInputLayout* layout() const { return m_layout.get(); }

    // The KEY_* code at the US position of a virtual-key code of the key table; 0 (KEY_RESERVED)
    // for any other code.
    static int linuxKeyCode(std::uint8_t virtualKey);

private:
    UInputKeyInjector(int fd, bool ownsDevice);
    int keyFor(std::uint8_t virtualKey, bool keyUp);

    int m_fd = -1;
    bool m_ownsDevice = false;
    bool m_writeFailed = false;
    std::unique_ptr<UInputLayout> m_layout;
    // For each virtual-key code that is down, the key its key-down went to.
    std::array<std::uint16_t, 256> m_pressedAs{};
};
