// SPDX-License-Identifier: GPL-3.0-or-later
// The yardstick for Keyweave's start-up: the least a Qt 5 tray program does, a hidden main window
// and a tray icon with a menu, at the same application font. bench/startup.py runs it beside
// Keyweave and compares their processor time and peak memory.

#include <QAction>
#include <QApplication>
#include <QFont>
#include <QIcon>
#include <QMainWindow>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QSystemTrayIcon>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QGuiApplication::setQuitOnLastWindowClosed(false);
    QFont font = QApplication::font();
    font.setPointSize(8);
    QApplication::setFont(font);

    QMainWindow window;
    window.resize(1024, 585);

    // Drawn rather than loaded, so that the yardstick holds no picture of its own.
    QPixmap picture(32, 32);
    picture.fill(Qt::transparent);
    {
        QPainter painter(&picture);
        painter.setBrush(Qt::darkBlue);
        painter.drawEllipse(2, 2, 28, 28);
    }
    QMenu menu;
    QObject::connect(menu.addAction(QStringLiteral("Exit")), &QAction::triggered, &app, &QCoreApplication::quit);
    const QIcon icon(picture);
    QSystemTrayIcon tray(icon);
    tray.setContextMenu(&menu);
    tray.setToolTip(QStringLiteral("bare tray"));
    tray.show();
    return app.exec();
}
