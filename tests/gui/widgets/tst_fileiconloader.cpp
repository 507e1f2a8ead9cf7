// SPDX-License-Identifier: GPL-3.0-or-later
// An icon read from its file the first time a picture of it is wanted: the same answers as an
// icon read at once, the file's content as it is at that first use, and read only then.

#include "gui/widgets/fileiconloader.h"
#include "gui/widgets/keyweaveresources.h"

#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QtTest>

namespace {

QImage painted(const QIcon& icon, const QSize& size, QIcon::Mode mode)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    icon.paint(&painter, image.rect(), Qt::AlignCenter, mode);
    return image;
}

bool writePicture(const QString& path, const QColor& colour)
{
    QImage image(32, 32, QImage::Format_RGB32);
    image.fill(colour);
    return image.save(path, "PNG");
}

} // namespace

class tst_FileIconLoader : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { keyweaveInitResources(); }
    void answersAsAnIconReadAtOnce_data();
    void answersAsAnIconReadAtOnce();
    void readsTheFileAtFirstUseOnly();
};

void tst_FileIconLoader::answersAsAnIconReadAtOnce_data()
{
    QTest::addColumn<QString>("path");
    QTest::newRow("icon file of six sizes") << QStringLiteral(":/resources/ico/KaldenoKeyboardIcon256x256.ico");
    QTest::newRow("single picture") << QStringLiteral(":/resources/png/kaldeno_offline.png");
    QTest::newRow("missing file") << QStringLiteral(":/resources/png/absent.png");
}

void tst_FileIconLoader::answersAsAnIconReadAtOnce()
{
    QFETCH(QString, path);
    const QIcon expected(path);
    const QIcon icon = iconLoadedOnFirstUse(path);

    QCOMPARE(icon.isNull(), expected.isNull());
    QCOMPARE(icon.availableSizes(), expected.availableSizes());
    for (const QSize& size : {QSize(16, 16), QSize(20, 20), QSize(48, 48), QSize(300, 300)}) {
        QCOMPARE(icon.actualSize(size), expected.actualSize(size));
        QCOMPARE(icon.pixmap(size).toImage(), expected.pixmap(size).toImage());
        QCOMPARE(icon.pixmap(size, QIcon::Disabled).toImage(), expected.pixmap(size, QIcon::Disabled).toImage());
    }
    QCOMPARE(painted(icon, QSize(40, 24), QIcon::Normal), painted(expected, QSize(40, 24), QIcon::Normal));
    QCOMPARE(icon.isNull(), expected.isNull());
}

void tst_FileIconLoader::readsTheFileAtFirstUseOnly()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("icon.png"));
    const QIcon icon = iconLoadedOnFirstUse(path);
    const QIcon copy = icon;
    QVERIFY(writePicture(path, Qt::red));

    QCOMPARE(copy.pixmap(32).toImage().pixelColor(16, 16), QColor(Qt::red));
    // Read once: a later change of the file does not reach the icon or its copies.
    QVERIFY(writePicture(path, Qt::blue));
    QCOMPARE(icon.pixmap(32).toImage().pixelColor(16, 16), QColor(Qt::red));
    QCOMPARE(copy.pixmap(16).toImage().pixelColor(8, 8), QColor(Qt::red));
}

QTEST_MAIN(tst_FileIconLoader)
#include "tst_fileiconloader.moc"
