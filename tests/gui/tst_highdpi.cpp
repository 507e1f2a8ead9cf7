// SPDX-License-Identifier: GPL-3.0-or-later
// The main window's pictures on a screen of the scale factor that QT_SCALE_FACTOR gives this run
// (CTest runs it at 1 and at 2), with the application attributes that main() sets: at scale 2
// each picture is drawn pixel for pixel from its "@2x" twin, at scale 1 from the plain file, and
// the icons that style sheets make of the pictures' file names read no twin.

#include "faketrayhost.h"
#include "gui/mainwindow.h"
#include "gui/widgets/keyweaveresources.h"
#include "recordingkeyinjector.h"

#include <QApplication>
#include <QIcon>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

// The twin's name, as Qt looks for it: "@2x" before the suffix.
QString twinOf(const QString& path)
{
    const int dot = path.lastIndexOf(QLatin1Char('.'));
    return path.left(dot) + QStringLiteral("@2x") + path.mid(dot);
}

// The largest difference of one colour channel between two pictures of the same size.
int largestDifference(const QImage& a, const QImage& b)
{
    if (a.size() != b.size())
        return 256;
    const QImage left = a.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const QImage right = b.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    int largest = 0;
    for (int y = 0; y < left.height(); ++y) {
        const auto* l = reinterpret_cast<const QRgb*>(left.constScanLine(y));
        const auto* r = reinterpret_cast<const QRgb*>(right.constScanLine(y));
        for (int x = 0; x < left.width(); ++x) {
            largest = qMax(largest, qAbs(qRed(l[x]) - qRed(r[x])));
            largest = qMax(largest, qAbs(qGreen(l[x]) - qGreen(r[x])));
            largest = qMax(largest, qAbs(qBlue(l[x]) - qBlue(r[x])));
            largest = qMax(largest, qAbs(qAlpha(l[x]) - qAlpha(r[x])));
        }
    }
    return largest;
}

// A picture file as a screen of `scale` shows it at `logicalSize`: unscaled when the file has that
// many pixels, else smoothly scaled to them.
QImage shownAt(const QString& path, const QSize& logicalSize, int scale)
{
    QImage image(logicalSize * scale, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(image.rect(), QImage(path));
    return image;
}

} // namespace

class tst_HighDpi : public QObject
{
    Q_OBJECT

public:
    // Before the application object exists, as main() does.
    static void initMain()
    {
        QCoreApplication::setAttribute(Qt::AA_EnableHighDpiScaling);
        QCoreApplication::setAttribute(Qt::AA_UseHighDpiPixmaps);
    }

private slots:
    void initTestCase();
    void iconsReadTheTwinOnlyAtScale2_data();
    void iconsReadTheTwinOnlyAtScale2();
    void windowDrawsFromTheFileOfItsScale_data();
    void windowDrawsFromTheFileOfItsScale();
    void trayAndWindowIconsHaveThePixelsOfTheScale();

private:
    int scale = 1;
    QTemporaryDir workDir;
};

void tst_HighDpi::initTestCase()
{
    keyweaveInitResources();
    QVERIFY(QDir::setCurrent(workDir.path()));
    const QByteArray asked = qgetenv("QT_SCALE_FACTOR");
    scale = asked.isEmpty() ? 1 : asked.toInt();
    QVERIFY2(scale == 1 || scale == 2, asked.constData());
    // Without this the run would check scale 1 twice.
    QCOMPARE(QGuiApplication::primaryScreen()->devicePixelRatio(), qreal(scale));
    QCOMPARE(qApp->devicePixelRatio(), qreal(scale));
}

void tst_HighDpi::iconsReadTheTwinOnlyAtScale2_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QSize>("size");
    // Style sheets make an icon of every "image:" url; these are the window's and the About dialog's.
    QTest::newRow("logo") << QStringLiteral(":/resources/png/logo.png") << QSize(211, 41);
    QTest::newRow("control module") << QStringLiteral(":/resources/png/Kaldeno_knob_numbers.jpg") << QSize(113, 541);
    QTest::newRow("unplugged") << QStringLiteral(":/resources/png/image002.png") << QSize(32, 32);
    QTest::newRow("plugged") << QStringLiteral(":/resources/png/image004.png") << QSize(32, 32);
}

// An icon made from a file name holds every picture it has read: the twin at scale 2 only.
void tst_HighDpi::iconsReadTheTwinOnlyAtScale2()
{
    QFETCH(QString, path);
    QFETCH(QSize, size);

    QVERIFY(QFile::exists(twinOf(path)));
    const QIcon icon(path);
    QList<QSize> expected{size};
    if (scale == 2)
        expected << size * 2;
    QCOMPARE(icon.availableSizes(), expected);

    const QPixmap pixmap = icon.pixmap(size);
    QCOMPARE(pixmap.devicePixelRatio(), qreal(scale));
    QCOMPARE(pixmap.size(), size * scale);
    QVERIFY(largestDifference(pixmap.toImage(), QImage(scale == 2 ? twinOf(path) : path)) <= 1);
}

void tst_HighDpi::windowDrawsFromTheFileOfItsScale_data()
{
    QTest::addColumn<QString>("widget");
    QTest::addColumn<QRect>("area");
    QTest::addColumn<QString>("path");
    // How far at least the plain file scaled up is from what a scale 2 screen shows.
    QTest::addColumn<int>("apart");
    // Where each picture lies in its widget, in the widget's own (logical) pixels.
    QTest::newRow("logo") << QStringLiteral("label_2") << QRect(0, 0, 211, 41)
                          << QStringLiteral(":/resources/png/logo.png") << 16;
    QTest::newRow("control module, centred in its label")
        << QStringLiteral("label") << QRect(19, 0, 113, 541)
        << QStringLiteral(":/resources/png/Kaldeno_knob_numbers.jpg") << 16;
    QTest::newRow("connection") << QStringLiteral("label_connectpic") << QRect(0, 0, 32, 32)
                                << QStringLiteral(":/resources/png/image002.png") << 16;
    // A flat button: its style sheet's picture inside its one-pixel frame, and no background colour.
    QTest::newRow("fader start face") << QStringLiteral("pushButton_faderstart_1") << QRect(1, 1, 23, 54)
                                      << QStringLiteral(":/resources/png/faderstart_klein_6.png") << 16;
    // The window's own background, drawn without its children: soft gradients, whose plain file
    // scaled up comes closer.
    QTest::newRow("background") << QStringLiteral("MainWindow") << QRect(0, 0, 1024, 580)
                                << QStringLiteral(":/resources/png/EmptyBackground.png") << 4;
}

// What the window shows, grabbed at the screen's pixels, is the picture file of the scale drawn
// without any scaling; at scale 2 that is far from the plain file scaled up.
void tst_HighDpi::windowDrawsFromTheFileOfItsScale()
{
    QFETCH(QString, widget);
    QFETCH(QRect, area);
    QFETCH(QString, path);
    QFETCH(int, apart);

    MainWindow window(nullptr, std::make_unique<RecordingKeyInjector>(), nullptr, std::make_unique<FakeTrayHost>(true));
    // The form is built when the window is first shown.
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QWidget* shown = widget == QLatin1String("MainWindow") ? &window : window.findChild<QWidget*>(widget);
    QVERIFY(shown);

    // The widget's own painting only: neither its parents' background nor its children. Only the
    // window itself draws its background, the style sheet's picture.
    QPixmap pixmap(shown->size() * scale);
    pixmap.setDevicePixelRatio(scale);
    pixmap.fill(Qt::transparent);
    shown->render(&pixmap, QPoint(), QRegion(),
                  shown == &window ? QWidget::DrawWindowBackground : QWidget::RenderFlags());
    const QImage grabbed = pixmap.toImage();
    const QRect logical = area.intersected(shown->rect());
    QCOMPARE(grabbed.size(), shown->size() * scale);
    const QImage picture = grabbed.copy(QRect(logical.topLeft() * scale, logical.size() * scale));

    const QImage expected =
        shownAt(scale == 2 ? twinOf(path) : path, area.size(), scale).copy(QRect(QPoint(), logical.size() * scale));
    const int difference = largestDifference(picture, expected);
    QVERIFY2(difference <= 1,
             qPrintable(QString("differs from the file of scale %1 by %2").arg(scale).arg(difference)));
    if (scale == 2) {
        const QImage upscaled = shownAt(path, area.size(), scale).copy(QRect(QPoint(), logical.size() * scale));
        const int upscaledDifference = largestDifference(picture, upscaled);
        QVERIFY2(upscaledDifference > apart,
                 qPrintable(QString("the plain file scaled up differs by only %1").arg(upscaledDifference)));
    }
}

// The tray draws its icon at 16 to 24 pixels and the window icon comes in many sizes: both have
// the pixels of a scale 2 screen without twins.
void tst_HighDpi::trayAndWindowIconsHaveThePixelsOfTheScale()
{
    for (const char* path : {":/resources/png/kaldeno_offline.png", ":/resources/png/kaldeno_online.png",
                             ":/resources/ico/KaldenoKeyboardIcon256x256.ico"}) {
        const QIcon icon{QString::fromLatin1(path)};
        for (int size : {16, 22, 24}) {
            const QPixmap pixmap = icon.pixmap(QSize(size, size));
            QCOMPARE(pixmap.devicePixelRatio(), qreal(scale));
            QCOMPARE(pixmap.size(), QSize(size, size) * scale);
        }
    }
}

QTEST_MAIN(tst_HighDpi)
#include "tst_highdpi.moc"
