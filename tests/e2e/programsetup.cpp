// SPDX-License-Identifier: GPL-3.0-or-later
#include "programsetup.h"

#include <QDir>
#include <QFile>

QProcessEnvironment programEnvironment(const QString& home, const QString& consoleDir)
{
    const QDir homeDir(home);
    const QString runtime = homeDir.filePath(QStringLiteral("runtime"));
    QDir().mkpath(runtime);
    QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), homeDir.filePath(QStringLiteral("config")));
    env.insert(QStringLiteral("XDG_DATA_HOME"), homeDir.filePath(QStringLiteral("data")));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), homeDir.filePath(QStringLiteral("cache")));
    env.insert(QStringLiteral("XDG_DATA_DIRS"), homeDir.filePath(QStringLiteral("data-dirs")));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    // Nothing here draws with OpenGL; without it no Mesa driver is loaded, whose allocations a
    // sanitized program would report as leaks at exit.
    env.insert(QStringLiteral("QT_XCB_GL_INTEGRATION"), QStringLiteral("none"));
    // An X session: XTest types the keys, and the tray is the XEmbed one of the tray host, not a
    // D-Bus tray of whatever session bus the test happens to run under.
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    env.remove(QStringLiteral("XDG_SESSION_TYPE"));
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("unix:path=") + runtime + "/no-bus");
    env.insert(QStringLiteral("KEYWEAVE_DISABLE_UINPUT"), QStringLiteral("1"));
    QString preload = QStringLiteral(KEYWEAVE_FAKE_CONSOLE_PRELOAD);
    if (env.contains(QStringLiteral("LD_PRELOAD")))
        preload += QLatin1Char(':') + env.value(QStringLiteral("LD_PRELOAD"));
    env.insert(QStringLiteral("LD_PRELOAD"), preload);
    env.insert(QStringLiteral("KEYWEAVE_FAKE_CONSOLE"), consoleDir);
    // A sanitized program: libxkbcommon-x11, which Qt's X11 platform uses, strndup()s atom names that
    // are not NUL-terminated, which is correct but fails AddressSanitizer's strict string checks.
    QString asanOptions = env.value(QStringLiteral("ASAN_OPTIONS"));
    if (!asanOptions.isEmpty())
        asanOptions += QLatin1Char(':');
    env.insert(QStringLiteral("ASAN_OPTIONS"), asanOptions + QStringLiteral("strict_string_checks=0"));
    return env;
}

bool writePresetFile(const QString& path, const QStringList& lines)
{
    QStringList all;
    for (int index = 0; index < 27; ++index)
        all << QStringLiteral("%1,0,0,0,0,,0,0,0,0,").arg(index);
    for (const QString& line : lines)
        all[line.section(QLatin1Char(','), 0, 0).toInt()] = line;
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(all.join(QLatin1Char('\n')).toLatin1() + '\n') >= 0;
}

void endProcess(QProcess& process, int waitMs)
{
    if (process.state() == QProcess::NotRunning)
        return;
    process.terminate();
    if (!process.waitForFinished(waitMs))
        process.kill();
    process.waitForFinished(waitMs);
}
