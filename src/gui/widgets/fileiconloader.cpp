// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/widgets/fileiconloader.h"

#include <QIconEngine>
#include <QPainter>

namespace {

// Holds only the file name until a picture is asked for; each override asks loaded() and hands the
// question on to the QIcon read from the file.
class FileIconLoader : public QIconEngine
{
public:
    explicit FileIconLoader(const QString& file)
        : fileName(file)
    {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override
    {
        // The picture is drawn centred in `rect`.
        loaded().paint(painter, rect, Qt::AlignCenter, mode, state);
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        return loaded().pixmap(size, mode, state);
    }
    QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        return loaded().actualSize(size, mode, state);
    }
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) const override
    {
        return loaded().availableSizes(mode, state);
    }
    // The copy takes the icon and flag as they are: a copy made before the first read reads the
    // file on its own.
    QIconEngine* clone() const override { return new FileIconLoader(*this); }
    QString key() const override { return QStringLiteral("FileIconLoader"); }
    void virtual_hook(int id, void* data) override
    {
        // Answered without reading the file: not null until it has been read, and afterwards null
        // only if the file gave no icon.
        if (id == QIconEngine::IsNullHook) {
            *static_cast<bool*>(data) = isRead && icon.isNull();
            return;
        }
        QIconEngine::virtual_hook(id, data);
    }

private:
    FileIconLoader(const FileIconLoader&) = default;

    // The members are mutable so that const questions such as availableSizes() can do the first
    // read.
    const QIcon& loaded() const
    {
        if (!isRead) {
            icon = QIcon(fileName);
            isRead = true;
        }
        return icon;
    }

    QString fileName;
    mutable QIcon icon;
    mutable bool isRead = false;
};

} // namespace

QIcon iconLoadedOnFirstUse(const QString& fileName)
{
    return QIcon(new FileIconLoader(fileName));
}
