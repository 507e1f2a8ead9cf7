// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/session/startenvironment.h"

#include "core/session/sessionchannel.h"

#include <QFile>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

namespace StartEnvironment {

Expected<void> checkDisplay(const QStringList& arguments, const QProcessEnvironment& environment)
{
#ifdef Q_OS_LINUX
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

void provideRuntimeFolder()
{
#ifdef Q_OS_UNIX
    if (qgetenv("XDG_RUNTIME_DIR").startsWith('/'))
        return;
    const QString folder = sessionChannelFolder();
    QString why;
    if (checkSessionChannelFolder(folder, &why) != FolderCheck::Private)
        return;
    // Qt takes a runtime folder with exactly this mode only, and says so otherwise.
    struct stat info
    {
    };
    if (::stat(QFile::encodeName(folder).constData(), &info) != 0 || (info.st_mode & 07777) != S_IRWXU)
        return;
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(folder));
#endif
}

} // namespace StartEnvironment
