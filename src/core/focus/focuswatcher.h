// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QMetaType>
#include <QObject>
#include <QString>
#include <QStringList>

#include <utility>

// The application that has the keyboard focus, as far as the desktop tells. The names under
// which a rule may match it (the X11 WM_CLASS instance and class, the executable's file name,
// the Wayland app_id) are in `ids`; `name` is the one to show to the user.
struct FocusedApplication
{
    // False while the desktop does not say which application has the focus (no EWMH window
    // manager, a compositor without a toplevel protocol, the focus on the desktop itself).
    bool known = false;
    QString name;
    QStringList ids;

    // True when `applicationId` names this application: compared case-insensitively with each
    // of `ids`. An unknown application matches nothing.
    bool matches(const QString& applicationId) const;

    bool operator==(const FocusedApplication& other) const
    {
        return known == other.known && name == other.name && ids == other.ids;
    }
    bool operator!=(const FocusedApplication& other) const { return !(*this == other); }
};
Q_DECLARE_METATYPE(FocusedApplication)

// Reports the focused application and every change of it, from the desktop's own notifications:
// it wakes the program only when the focus moves, never to poll.
class FocusWatcher : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    // The focused application now.
    virtual FocusedApplication current() const = 0;
    // How the focus is read, for the debug output and the window: "_NET_ACTIVE_WINDOW",
    // "the compositor (wlr foreign toplevel)"; or why it cannot be, when `available()` is false.
    virtual QString description() const = 0;
    // False when this desktop never tells the focused application; current() is then unknown.
    virtual bool available() const = 0;

signals:
    // The focus moved to another application, or became unknown.
    void focusChanged(const FocusedApplication& application);
};

// A watcher for desktops that never tell the focus: always unknown, for `reason`.
class UnknownFocusWatcher final : public FocusWatcher
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(UnknownFocusWatcher)

public:
    explicit UnknownFocusWatcher(QString reason, QObject* parent = nullptr)
        : FocusWatcher(parent)
        , m_reason(std::move(reason))
    {}

    FocusedApplication current() const override { return {}; }
    QString description() const override { return m_reason; }
    bool available() const override { return false; }

private:
    QString m_reason;
};
