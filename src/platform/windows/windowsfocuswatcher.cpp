// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/windows/windowsfocuswatcher.h"

#include "platform/windows/foregroundwindowhook.h"

namespace {

FocusedApplication applicationNamed(const std::wstring& applicationId)
{
    FocusedApplication application;
    // Trimmed; an empty or blank id leaves the default, not-known application.
    const QString id = QString::fromStdWString(applicationId).trimmed();
    if (id.isEmpty())
        return application;
    application.known = true;
    application.name = id;
    application.ids = QStringList{id};
    return application;
}

} // namespace

WindowsFocusWatcher::WindowsFocusWatcher(QObject* parent)
    : FocusWatcher(parent)
    , m_hook(std::make_unique<ForegroundWindowHook>(
          [this](const std::wstring& applicationId) { foregroundChanged(applicationId); }))
{
    // The first foreground application is read only when the hook works; otherwise current() stays
    // not known.
    if (m_hook->isInstalled())
        m_application = applicationNamed(ForegroundWindowHook::foregroundApplication());
}

WindowsFocusWatcher::~WindowsFocusWatcher() = default;

FocusedApplication WindowsFocusWatcher::current() const
{
    return m_application;
}

QString WindowsFocusWatcher::description() const
{
    return m_hook->isInstalled() ? QStringLiteral("the foreground window")
                                 : QStringLiteral("Windows refused the foreground window's notice (SetWinEventHook)");
}

bool WindowsFocusWatcher::available() const
{
    return m_hook->isInstalled();
}

void WindowsFocusWatcher::foregroundChanged(const std::wstring& applicationId)
{
    const FocusedApplication application = applicationNamed(applicationId);
    // No signal for an equal result: moving between two windows of one program emits nothing.
    if (application == m_application)
        return;
    m_application = application;
    emit focusChanged(application);
}
