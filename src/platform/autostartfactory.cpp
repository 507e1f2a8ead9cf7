// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/autostartfactory.h"

#ifdef Q_OS_WIN
#include "platform/windows/runkey.h"
#include "platform/windows/windowsautostart.h"
#else
#include "platform/linux/xdgautostart.h"

#include <QCoreApplication>
#include <QStandardPaths>
#endif

std::unique_ptr<Autostart> createAutostart()
{
#ifdef Q_OS_WIN
    return std::make_unique<WindowsAutostart>(RunKey::programPath());
#else
    // The user's writable configuration folder, by default ~/.config on Linux; XDG autostart reads
    // entries from its autostart subfolder, and the entry starts the running executable by its own
    // path.
    const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    return std::make_unique<XdgAutostart>(config + QStringLiteral("/autostart"),
                                          QCoreApplication::applicationFilePath());
#endif
}
