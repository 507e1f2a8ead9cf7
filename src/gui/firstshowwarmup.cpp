// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/firstshowwarmup.h"

#include "gui/offthreadwork.h"
#include "gui/readymemory.h"

#include <QFont>
#include <QFontMetrics>
#include <QIcon>
#include <QImage>
#include <QImageReader>
#include <QList>
#include <QPixmap>
#include <QWidget>

namespace {

// What the main window's first show decodes and converts at a device pixel ratio of 1: the
// background twice (decoded, then in the screen's format), its other pictures and the window
// icon as the window system takes it.
constexpr std::size_t kFirstShowImageBytes = std::size_t(8) << 20;

} // namespace

void warmUpForFirstShow(QWidget& window)
{
    const qreal ratio = window.devicePixelRatioF();
    readyImageMemory(static_cast<std::size_t>(kFirstShowImageBytes * ratio * ratio));
    const QFont font = window.font();
    const QString iconFile = QString::fromLatin1(kWindowIconFile);
    QFont bold = font;
    bold.setBold(true);
    QList<QImage> images;
    // Qt's font database is shared between threads under a lock of its own, and fontconfig is
    // thread-safe; image readers are reentrant.
    runOffTheGuiThread([&images, font, bold, iconFile]() {
        for (const QFont& each : {font, bold})
            QFontMetrics(each).horizontalAdvance(QStringLiteral("Keyweave 0123456789"));
        QImageReader reader(iconFile);
        do {
            QImage image;
            if (reader.read(&image))
                images << image;
        } while (reader.jumpToNextImage());
    });

    if (images.isEmpty())
        return;
    QIcon icon;
    for (const QImage& image : qAsConst(images))
        icon.addPixmap(QPixmap::fromImage(image));
    window.setWindowIcon(icon);
}
