// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/windows/windowsautostart.h"

#include "platform/windows/runkey.h"

#include <QCoreApplication>

namespace {

const wchar_t kValueName[] = L"Keyweave";

} // namespace

WindowsAutostart::WindowsAutostart(std::wstring program)
    : m_programPath(std::move(program))
{}

bool WindowsAutostart::isEnabled() const
{
    return RunKey::hasValue(kValueName);
}

Expected<void> WindowsAutostart::setEnabled(bool enabled)
{
    // The path is quoted so a path with spaces stays one command.
    const RunKey::Change change =
        enabled ? RunKey::setValue(kValueName, L"\"" + m_programPath + L"\"") : RunKey::removeValue(kValueName);
    if (change.status == 0)
        return {};
    // The message names the key when it could not be opened, otherwise the direction of the
    // change; the Windows code is appended.
    const QString what =
        !change.keyOpened ? QCoreApplication::translate("WindowsAutostart", "Cannot open the Run key of the registry")
        : enabled         ? QCoreApplication::translate("WindowsAutostart", "Cannot add Keyweave to the Run key")
                          : QCoreApplication::translate("WindowsAutostart", "Cannot remove Keyweave from the Run key");
    return unexpected(
        QCoreApplication::translate("WindowsAutostart", "%1 (Windows error %2)").arg(what).arg(change.status));
}
