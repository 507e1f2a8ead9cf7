// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/desktop/autostart.h"

#include <QString>
#include <QtGlobal>

// The XDG way: a desktop entry named keyweave.desktop in the user's autostart folder
// (~/.config/autostart), which the session starts at login. Desktops switch such an entry off by
// writing Hidden=true or X-GNOME-Autostart-enabled=false into it; that counts as off here too.
class XdgAutostart final : public Autostart
{
public:
    // `autostartDirectory`: where the entry lives; `program`: the absolute path it starts.
    XdgAutostart(const QString& autostartDirectory, const QString& program);
    Q_DISABLE_COPY_MOVE(XdgAutostart)

    bool isEnabled() const override;
    Expected<void> setEnabled(bool enabled) override;

    QString entryPath() const { return m_entry; }

    // `program` quoted for an Exec line when it holds characters the desktop entry format reserves,
    // and escaped as a desktop entry string.
    static QString execValue(const QString& program);

private:
    QString m_directory;
    QString m_entry;
    QString m_programPath;
};
