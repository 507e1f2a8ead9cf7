// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>
#include <string>

// Windows' notice that another window came to the foreground: an out-of-context WinEvent hook for
// EVENT_SYSTEM_FOREGROUND, which Windows delivers through the thread's message loop (Qt's, on the
// GUI thread) and only when the foreground changes: nothing polls. Free of Qt so that the MinGW
// cross compiler can check it.
class ForegroundWindowHook final
{
public:
    // `changed` runs on the creating thread with the application id of the new foreground
    // window's process (empty when it cannot be told).
    explicit ForegroundWindowHook(std::function<void(const std::wstring& applicationId)> changed);
    ~ForegroundWindowHook();
    ForegroundWindowHook(const ForegroundWindowHook&) = delete;
    ForegroundWindowHook& operator=(const ForegroundWindowHook&) = delete;

    // Whether Windows accepted the hook.
    bool isInstalled() const { return hook != nullptr; }

    // The application id of the process whose window is in the foreground now; empty when no
    // window is, or its process cannot be asked (a protected one).
    static std::wstring foregroundApplication();

    // The application id in a process's image path: its file name without ".exe" (in any case),
    // "C:\Program Files\Playout\Player.EXE" -> "Player".
    static std::wstring applicationIdFromImagePath(const std::wstring& path)
    {
        const std::wstring::size_type slash = path.find_last_of(L"\\/");
        std::wstring name = slash == std::wstring::npos ? path : path.substr(slash + 1);
        const std::wstring exe = L".exe";
        if (name.size() > exe.size()) {
            bool isExe = true;
            for (std::wstring::size_type i = 0; i < exe.size(); ++i) {
                wchar_t c = name[name.size() - exe.size() + i];
                if (c >= L'A' && c <= L'Z')
                    c = static_cast<wchar_t>(c - L'A' + L'a');
                isExe = isExe && c == exe[i];
            }
            if (isExe)
                name.resize(name.size() - exe.size());
        }
        return name;
    }

private:
    friend struct ForegroundWindowHookProc;

    void* hook = nullptr;
    std::function<void(const std::wstring&)> onChange;
};
