// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/focuswatcherfactory.h"

#ifdef Q_OS_WIN
#include "platform/windows/windowsfocuswatcher.h"
#else
#include "platform/x11/x11focuswatcher.h"
#endif

#include <QDebug>
#include <QtGlobal>

namespace {

#ifdef Q_OS_WIN
std::unique_ptr<FocusWatcher> chooseWatcher(const FocusSession&)
{
    return std::make_unique<WindowsFocusWatcher>();
}
#else
// Wayland is checked before DISPLAY because a Wayland session usually sets DISPLAY for XWayland
// too, where X11 would see only XWayland's windows. For example, WAYLAND_DISPLAY=wayland-0 with
// DISPLAY=:0 gives the unknown watcher, not X11.
std::unique_ptr<FocusWatcher> chooseWatcher(const FocusSession& session)
{
    std::string problem;
    if (session.wayland)
        return std::make_unique<UnknownFocusWatcher>(QStringLiteral("the compositor offers no toplevel protocol"));
    if (session.xDisplay.empty())
        return std::make_unique<UnknownFocusWatcher>(
            QStringLiteral("no desktop session (neither DISPLAY nor WAYLAND_DISPLAY is set)"));
    // A null result leaves open's explanation in `problem`, and that text becomes the unknown
    // watcher's reason.
    if (auto watcher = X11FocusWatcher::open(session.xDisplay.c_str(), &problem))
        return watcher;
    return std::make_unique<UnknownFocusWatcher>(QString::fromStdString(problem));
}
#endif

} // namespace

FocusSession FocusSession::fromEnvironment()
{
    FocusSession session;
    session.xDisplay = qEnvironmentVariable("DISPLAY").toStdString();
    // Either test marks Wayland: XDG_SESSION_TYPE matches in any letter case, so "Wayland" counts
    // even without WAYLAND_DISPLAY.
    session.wayland =
        !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") ||
        qEnvironmentVariable("XDG_SESSION_TYPE").compare(QLatin1String("wayland"), Qt::CaseInsensitive) == 0;
    session.waylandDisplay = qEnvironmentVariable("WAYLAND_DISPLAY").toStdString();
    return session;
}

std::unique_ptr<FocusWatcher> createFocusWatcher()
{
    return createFocusWatcher(FocusSession::fromEnvironment());
}

std::unique_ptr<FocusWatcher> createFocusWatcher(const FocusSession& session)
{
    std::unique_ptr<FocusWatcher> watcher = chooseWatcher(session);
    // Logged here rather than in chooseWatcher, so each choice made there gets exactly one line.
    if (watcher->available())
        qDebug().noquote() << "Focused application from" << watcher->description();
    else
        qDebug().noquote() << "Focused application unknown:" << watcher->description();
    return watcher;
}
