// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/paintonceonshow.h"

#include <QCoreApplication>
#include <QEvent>
#include <QWidget>
#include <QWindow>

namespace {

// Takes back the updates posted for `widget` and the widgets within it, but not for the windows
// of its own it holds (a dialog of the main window): those are painted by their own exposes.
void takeBackPostedUpdates(QWidget& widget)
{
    QCoreApplication::removePostedEvents(&widget, QEvent::UpdateLater);
    for (QObject* child : widget.children()) {
        if (child->isWidgetType() && !static_cast<QWidget*>(child)->isWindow())
            takeBackPostedUpdates(*static_cast<QWidget*>(child));
    }
}

// What the updates posted for `window`'s widgets would have marked, marked at once: all of it.
void takeOverPostedUpdates(QWidget& window)
{
    window.update();
    takeBackPostedUpdates(window);
}

} // namespace

PaintOnceOnShow::PaintOnceOnShow(QObject* parent)
    : QObject(parent)
{}

bool PaintOnceOnShow::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Show && watched->isWidgetType()) {
        auto* widget = static_cast<QWidget*>(watched);
        if (widget->isWindow() && !awaitingExpose.contains(widget))
            awaitingExpose.append(widget);
    } else if (event->type() == QEvent::Expose && watched->isWindowType()) {
        awaitingExpose.removeAll(nullptr); // windows deleted since they showed
        for (int i = 0; i < awaitingExpose.size(); ++i) {
            if (awaitingExpose.at(i)->windowHandle() != watched)
                continue;
            QWidget* window = awaitingExpose.takeAt(i);
            if (window->isVisible())
                takeOverPostedUpdates(*window);
            break;
        }
    }
    return QObject::eventFilter(watched, event);
}
