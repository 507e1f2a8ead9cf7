// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>

// The end of the run, however it comes: Exit, a termination signal or the session manager quit
// the event loop (often with no close event at all), or the session manager first asks for the
// program's data to be saved and then closes its windows. The settings are written and no key
// stays held, once.
class RunEnd final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(RunEnd)

public:
    // Listens to the application's quit and to the session manager's save request.
    explicit RunEnd(QObject* parent);

    bool ended() const { return m_ended; }
    // Between the session manager's save request and the next turn of the event loop: the
    // session is closing the windows, and a window that refused would cancel the logout.
    bool sessionClosing() const { return m_sessionClosing; }

public slots:
    // The run ends now: settingsDue() and ending(), the first time only.
    void end();
    // The session manager's save request: settingsDue(). A logout that is cancelled afterwards
    // leaves everything as it was.
    void prepareForSessionEnd();

signals:
    void settingsDue();
    void ending();

private:
    bool m_ended = false;
    bool m_sessionClosing = false;
};
