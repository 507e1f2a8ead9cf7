// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "fakeconsolewatcher.h"
#include "fakefocuswatcher.h"
#include "faketrayhost.h"
#include "gui/desktopintegration.h"
#include "gui/mainwindow.h"
#include "recordingkeyinjector.h"

#include <QAction>
#include <QIcon>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QStatusBar>
#include <QStringList>
#include <QSystemTrayIcon>

#include <memory>

// Whether `icon` shows the picture at `path`.
inline bool sameIcon(const QIcon& icon, const QString& path)
{
    return icon.pixmap(32).toImage() == QIcon(path).pixmap(32).toImage();
}

// A main window with a recording keyboard, a console watcher the test controls and a tray that is
// there unless the test says otherwise, and the tray messages it shows; `keys`, `watcher` and
// `tray` stay valid while the window lives.
struct WindowFixture
{
    explicit WindowFixture(bool trayAvailable = true)
    {
        auto injector = std::make_unique<RecordingKeyInjector>();
        keys = injector.get();
        auto arrivals = std::make_unique<FakeConsoleWatcher>();
        watcher = arrivals.get();
        auto host = std::make_unique<FakeTrayHost>(trayAvailable);
        tray = host.get();
        auto focusWatcher = std::make_unique<FakeFocusWatcher>();
        focus = focusWatcher.get();
        window = std::make_unique<MainWindow>(nullptr, std::move(injector), std::move(arrivals), std::move(host),
                                              std::move(focusWatcher));
        QObject::connect(window->findChild<DesktopIntegration*>(), &DesktopIntegration::messageShown,
                         [this](const QString& message) { trayMessages << message; });
    }
    // The form is built when the window is first shown. A test that looks at the form shows the
    // window once, as a user would, and leaves it hidden again if it was.
    template<typename T>
    T* child(const char* name) const
    {
        if (!formBuilt()) {
            const bool hidden = window->isHidden();
            window->show();
            if (hidden)
                window->hide();
        }
        return window->findChild<T*>(QLatin1String(name));
    }
    bool formBuilt() const { return window->findChild<QWidget*>(QStringLiteral("centralWidget")) != nullptr; }
    QString connectText() const { return child<QLabel>("label_connect")->text(); }
    QString buttonText() const { return child<QPushButton>("pushButton")->text(); }
    QString statusText() const { return child<QStatusBar>("statusBar")->currentMessage(); }
    bool trayOnline() const
    {
        return sameIcon(window->systemTrayIcon()->icon(), QStringLiteral(":/resources/png/kaldeno_online.png"));
    }
    // The tray menu's Exit.
    QAction* trayExit() const
    {
        for (QAction* action : window->systemTrayIcon()->contextMenu()->actions()) {
            if (action->text() == QLatin1String("Exit"))
                return action;
        }
        return nullptr;
    }

    RecordingKeyInjector* keys = nullptr;
    FakeConsoleWatcher* watcher = nullptr;
    FakeTrayHost* tray = nullptr;
    FakeFocusWatcher* focus = nullptr;
    std::unique_ptr<MainWindow> window;
    QStringList trayMessages;
};
