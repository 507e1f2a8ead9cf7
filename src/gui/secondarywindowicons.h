// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QIcon>
#include <QObject>

// A window without an icon of its own shows its parent's: the dialogs, menus and selector lists
// of the main window show the main window's icon. The window system is handed every size of that
// icon each time such a window is made, which for the dialogs is at every opening: for the main
// window's six sizes up to 256 pixels, 358 KiB that the X server takes some milliseconds to read,
// while the program waits for its next answer and no key of the console is typed.
//
// Installed on the application, this gives each window being made that has no icon of its own
// the sizes up to 64 pixels of the icon it would show, enough for a title bar. A window with its
// own icon, the main window among them, keeps all of it.
class SecondaryWindowIcons final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SecondaryWindowIcons)

public:
    static constexpr int kLargestSize = 64;

    explicit SecondaryWindowIcons(QObject* parent = nullptr);

    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    const QIcon& smallerIcon(const QIcon& icon);

    qint64 sourceKey = 0;
    QIcon smaller; // the sizes up to kLargestSize of the icon of `sourceKey`
};
