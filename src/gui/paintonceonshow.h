// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QList>
#include <QObject>
#include <QPointer>

class QWidget;

// Showing a window, Qt marks each of its widgets for painting through an event it posts, not at
// once. On X11 the X server's first expose of the window can be handled before those events: the
// show takes some milliseconds, the server's answer comes in meanwhile, and the event loop hands
// out the window system's events before the posted ones in that turn. The window is then painted
// whole for the expose and whole again for the posted events, the second time after waiting for
// the server to finish reading the first: for the main window some 5 ms of painting and up to
// 16 ms of waiting, in a block no console report can pass.
//
// Installed on the application, this marks a window shown whole for painting at its first expose
// and takes back the marks Qt posted for its widgets, which lie within it: the expose then paints
// the window once. What is painted stays the same. Posted events are only taken back, never
// delivered out of turn, so the order of everything else the program posted stays as it was.
class PaintOnceOnShow final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PaintOnceOnShow)

public:
    explicit PaintOnceOnShow(QObject* parent = nullptr);

    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QList<QPointer<QWidget>> awaitingExpose; // shown windows not yet exposed since
};
