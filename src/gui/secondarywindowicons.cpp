// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/secondarywindowicons.h"

#include <QApplication>
#include <QEvent>
#include <QPlatformSurfaceEvent>
#include <QWidget>
#include <QWindow>

SecondaryWindowIcons::SecondaryWindowIcons(QObject* parent)
    : QObject(parent)
{}

bool SecondaryWindowIcons::eventFilter(QObject* watched, QEvent* event)
{
    // A widget's native window exists from here on; the widget hands it its icon right after.
    if (event->type() != QEvent::PlatformSurface || !watched->isWindowType() ||
        static_cast<QPlatformSurfaceEvent*>(event)->surfaceEventType() != QPlatformSurfaceEvent::SurfaceCreated)
        return QObject::eventFilter(watched, event);
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window->windowHandle() != watched)
            continue;
        if (!window->testAttribute(Qt::WA_SetWindowIcon)) {
            const QIcon inherited = window->windowIcon();
            if (!inherited.isNull())
                window->setWindowIcon(smallerIcon(inherited));
        }
        break;
    }
    return QObject::eventFilter(watched, event);
}

const QIcon& SecondaryWindowIcons::smallerIcon(const QIcon& icon)
{
    if (icon.cacheKey() != sourceKey) {
        sourceKey = icon.cacheKey();
        smaller = QIcon();
        for (const QSize& size : icon.availableSizes())
            if (size.width() <= kLargestSize && size.height() <= kLargestSize)
                smaller.addPixmap(icon.pixmap(size));
        // An icon only of larger sizes is drawn at the largest size kept.
        if (smaller.isNull())
            smaller.addPixmap(icon.pixmap(QSize(kLargestSize, kLargestSize)));
    }
    return smaller;
}
