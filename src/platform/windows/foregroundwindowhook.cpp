// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/windows/foregroundwindowhook.h"

#include <windows.h>

#include <algorithm>
#include <vector>

namespace {

// The hook procedure gets no context of its own: the live hooks are found by their handle.
std::vector<ForegroundWindowHook*>& liveHooks()
{
    // Shared by every hook, added to and removed from on the creating thread, and read by the hook
    // procedure to map a hook handle back to its object.
    static std::vector<ForegroundWindowHook*> hooks;
    return hooks;
}

// Goes from window to process id to image path to application id, returning empty at the first
// step that fails.
std::wstring applicationOfWindow(HWND window)
{
    if (!window)
        return std::wstring();
    DWORD processId = 0;
    GetWindowThreadProcessId(window, &processId);
    if (processId == 0)
        return std::wstring();
    // The limited right is granted for elevated processes too; only protected ones refuse it.
    HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, processId);
    if (!process)
        return std::wstring();
    // 32768 wide characters hold the longest extended-length path; on success `size` is set to the
    // characters written, without the terminator.
    std::vector<wchar_t> path(32768);
    DWORD size = static_cast<DWORD>(path.size());
    std::wstring id;
    if (QueryFullProcessImageNameW(process, 0, path.data(), &size))
        id = ForegroundWindowHook::applicationIdFromImagePath(std::wstring(path.data(), size));
    CloseHandle(process);
    return id;
}

} // namespace

struct ForegroundWindowHookProc
{
    static void CALLBACK handle(HWINEVENTHOOK hook, DWORD event, HWND window, LONG object, LONG, DWORD, DWORD)
    {
        if (event != EVENT_SYSTEM_FOREGROUND || object != OBJID_WINDOW)
            return;
        // Only the first instance whose handle matches is told.
        for (ForegroundWindowHook* live : liveHooks()) {
            if (live->hook == hook && live->onChange) {
                live->onChange(applicationOfWindow(window));
                return;
            }
        }
    }
};

ForegroundWindowHook::ForegroundWindowHook(std::function<void(const std::wstring&)> changed)
    : onChange(std::move(changed))
{
    hook = SetWinEventHook(EVENT_SYSTEM_FOREGROUND, EVENT_SYSTEM_FOREGROUND, nullptr, &ForegroundWindowHookProc::handle,
                           0, 0, WINEVENT_OUTOFCONTEXT);
    // Listed only when installed, which is why the destructor can return early for a null hook.
    if (hook)
        liveHooks().push_back(this);
}

ForegroundWindowHook::~ForegroundWindowHook()
{
    if (!hook)
        return;
    // Unhooked before leaving the list, so no later callback can reach this object through it.
    UnhookWinEvent(static_cast<HWINEVENTHOOK>(hook));
    auto& hooks = liveHooks();
    hooks.erase(std::remove(hooks.begin(), hooks.end(), this), hooks.end());
}

std::wstring ForegroundWindowHook::foregroundApplication()
{
    return applicationOfWindow(GetForegroundWindow());
}
