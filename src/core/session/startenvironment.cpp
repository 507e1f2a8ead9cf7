// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/session/startenvironment.h"

#include "core/session/sessionchannel.h"

#include <QFile>
#include <QFileInfo>

namespace StartEnvironment {

Expected<void> checkDisplay(const QStringList& arguments, const QProcessEnvironment& environment)
{
#ifdef Q_OS_LINUX
    // A rule about names, not a system call: Qt's platforms on Linux (xcb by default, wayland) need
    // a display server; Windows' own platform needs none, so there every start has its display.
    // Read as Qt reads its own options: the last -platform wins over QT_QPA_PLATFORM, and "--x"
    // means "-x".
    QString platforms = environment.value(QStringLiteral("QT_QPA_PLATFORM"));
    bool displayOption = false;
    for (int i = 1; i < arguments.size(); ++i) {
        QString argument = arguments.at(i);
        if (argument.startsWith(QLatin1String("--")))
            argument.remove(0, 1);
        if (argument == QLatin1String("-platform") && i + 1 < arguments.size())
            platforms = arguments.at(++i);
        else if (argument == QLatin1String("-display") && i + 1 < arguments.size())
            displayOption = !arguments.at(++i).isEmpty();
    }
    if (platforms.isEmpty())
        platforms = QStringLiteral("xcb");
    // A list is tried in turn: one platform that needs no display server is enough.
    for (const QString& platform : platforms.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const QString name = platform.section(QLatin1Char(':'), 0, 0);
        if (name != QLatin1String("xcb") && !name.startsWith(QLatin1String("wayland")))
            return {};
    }
    if (displayOption || !environment.value(QStringLiteral("DISPLAY")).isEmpty() ||
        !environment.value(QStringLiteral("WAYLAND_DISPLAY")).isEmpty())
        return {};
    // Said before the application object exists, like the command line's messages: in English.
    return unexpected(
        QStringLiteral("no display to run on: neither DISPLAY (X11) nor WAYLAND_DISPLAY (Wayland) is set.\n"
                       "Start Keyweave in a desktop session, or name the display it should use, for example\n"
                       "  DISPLAY=:0 keyweave\n"
                       "From the source folder, ./run.sh starts Keyweave on a virtual display of its own.\n"));
#else
    Q_UNUSED(arguments)
    Q_UNUSED(environment)
    return {};
#endif
}

void provideRuntimeFolder(const SessionChannel& channel)
{
    if (qgetenv("XDG_RUNTIME_DIR").startsWith('/'))
        return;
    const QString folder = channel.folder();
    if (!channel.checkFolder(folder))
        return;
    // Qt takes a runtime folder with exactly these rights only, and says so otherwise. Where the
    // system keeps no such rights (Windows), they never match: Qt does not look there anyway.
    const QFile::Permissions kOwnerOnly =
        QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadUser | QFile::WriteUser | QFile::ExeUser;
    if (QFileInfo(folder).permissions() != kOwnerOnly)
        return;
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(folder));
}

} // namespace StartEnvironment
