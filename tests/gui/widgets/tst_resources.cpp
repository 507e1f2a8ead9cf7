// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/widgets/keyweaveresources.h"

#include <QDirIterator>
#include <QIcon>
#include <QImageReader>
#include <QLabel>
#include <QSet>
#include <QSvgRenderer>
#include <QtTest>

// Lints the pictures we ship: every resource path that the forms, the tray and the LED widget
// name must exist with the pixel size they are drawn for.
class tst_Resources : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void pictureHasItsSize_data();
    void pictureHasItsSize();
    void iconsHoldEverySize_data();
    void iconsHoldEverySize();
    void ledImagesAreSmallValidSvg_data();
    void ledImagesAreSmallValidSvg();
    void twinIsThePictureAtTwiceTheSize_data();
    void twinIsThePictureAtTwiceTheSize();
    void nothingShippedBeyondTheNamedPaths();
    void trayIconsDifferAtTraySize();
    void controlModuleSwitchesSitUnderTheirButtons();
};

namespace {

const QStringList kLedColours{"red", "green", "yellow", "grey", "orange", "purple", "blue", "black"};
const QStringList kIcons{":/resources/ico/KaldenoKeyboardIcon256x256.ico", ":/icons/LOGO256x256.ico"};

struct Picture
{
    const char* path;
    QSize size;
};

// Each picture at the size it is shown (the program decodes them all while it starts): the
// control module as the 151 x 541 label fits it, the logo in its 211 x 41 label, the connection
// picture in its 32 x 32 label, the tray icons at twice a tray's 24 pixels.
const Picture kPictures[] = {
    {":/resources/png/EmptyBackground.png", {1024, 580}},
    {":/resources/png/Kaldeno_knob_numbers.jpg", {113, 541}},
    {":/resources/png/logo.png", {211, 41}},
    {":/resources/png/image002.png", {32, 32}},
    {":/resources/png/image004.png", {32, 32}},
    {":/resources/png/kaldeno_offline.png", {48, 48}},
    {":/resources/png/kaldeno_online.png", {48, 48}},
    {":/resources/png/Switches/no_effect/31x31/image001.png", {31, 31}},
    {":/resources/png/Switches/no_effect/31x31/image006a.png", {31, 31}},
    {":/resources/png/faderstart_klein_6.png", {23, 54}},
    {":/resources/png/faderstart_klein_6a.png", {23, 54}},
    {":/resources/png/settings.png", {512, 512}},
};

// The pictures of the windows have twins at twice the size, "name@2x.png" beside "name.png", which
// Qt draws instead on a screen of scale factor 2. The tray icons and the settings picture are
// already large enough for such a screen.
const char* const kTwinned[] = {
    ":/resources/png/EmptyBackground.png",
    ":/resources/png/Kaldeno_knob_numbers.jpg",
    ":/resources/png/logo.png",
    ":/resources/png/image002.png",
    ":/resources/png/image004.png",
    ":/resources/png/Switches/no_effect/31x31/image001.png",
    ":/resources/png/Switches/no_effect/31x31/image006a.png",
    ":/resources/png/faderstart_klein_6.png",
    ":/resources/png/faderstart_klein_6a.png",
};

QString twinOf(const QString& path)
{
    const int dot = path.lastIndexOf(QLatin1Char('.'));
    return path.left(dot) + QStringLiteral("@2x") + path.mid(dot);
}

QSize sizeOf(const QString& path)
{
    for (const Picture& picture : kPictures) {
        if (path == QLatin1String(picture.path))
            return picture.size;
    }
    return QSize();
}

// Top left corners of the 21 x 21 switch buttons and the encoder dial in the main window's
// central widget; the control module picture label sits at 10,10.
const QPoint kSwitchButtons[24] = {{56, 182}, {92, 182}, {56, 210},  {92, 210}, {56, 237}, {92, 237},
                                   {56, 265}, {92, 265}, {56, 292},  {92, 292}, {56, 320}, {92, 320},
                                   {56, 347}, {92, 347}, {56, 374},  {92, 374}, {47, 408}, {101, 408},
                                   {47, 441}, {74, 441}, {101, 441}, {47, 475}, {74, 475}, {101, 475}};
const QPoint kPictureLabel(10, 10);
const QRect kEncoderDial(73, 151, 22, 22);

int lightness(const QImage& image, const QPoint& point)
{
    return image.pixelColor(point).lightness();
}

} // namespace

void tst_Resources::initTestCase()
{
    keyweaveInitResources();
}

void tst_Resources::pictureHasItsSize_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QSize>("size");
    for (const Picture& picture : kPictures) {
        QTest::newRow(picture.path) << QString(picture.path) << picture.size;
    }
    for (const char* path : kTwinned) {
        const QString twin = twinOf(path);
        QTest::newRow(qPrintable(twin)) << twin << sizeOf(path) * 2;
    }
}

void tst_Resources::pictureHasItsSize()
{
    QFETCH(QString, path);
    QFETCH(QSize, size);

    QImageReader reader(path);
    QVERIFY2(reader.canRead(), qPrintable(reader.errorString()));
    QCOMPARE(reader.size(), size);
    const QImage image = reader.read();
    QVERIFY2(!image.isNull(), qPrintable(reader.errorString()));
    QCOMPARE(image.size(), size);
}

void tst_Resources::iconsHoldEverySize_data()
{
    QTest::addColumn<QString>("path");
    for (const QString& path : kIcons) {
        QTest::newRow(qPrintable(path)) << path;
    }
}

void tst_Resources::iconsHoldEverySize()
{
    QFETCH(QString, path);

    QImageReader reader(path, "ico");
    QSet<int> sizes;
    for (int i = 0; i < reader.imageCount(); ++i) {
        QVERIFY(reader.jumpToImage(i));
        const QImage image = reader.read();
        QVERIFY2(!image.isNull(), qPrintable(QString("image %1: %2").arg(i).arg(reader.errorString())));
        QCOMPARE(image.width(), image.height());
        sizes.insert(image.width());
    }
    QCOMPARE(sizes, (QSet<int>{16, 32, 48, 64, 128, 256}));

    // What the window and the About dialog actually use.
    const QIcon icon(path);
    QCOMPARE(icon.actualSize(QSize(256, 256)), QSize(256, 256));
    QCOMPARE(icon.pixmap(16, 16).size(), QSize(16, 16));
}

void tst_Resources::ledImagesAreSmallValidSvg_data()
{
    QTest::addColumn<QString>("path");
    for (const QString& colour : kLedColours) {
        QTest::newRow(qPrintable(colour)) << QString(":/resources/led/circle_%1.svg").arg(colour);
    }
}

// The receive LED reloads its image on every repaint, so the files must stay small.
void tst_Resources::ledImagesAreSmallValidSvg()
{
    QFETCH(QString, path);

    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QVERIFY2(file.size() <= 2560, qPrintable(QString("%1 bytes").arg(file.size())));
    QSvgRenderer renderer(file.readAll());
    QVERIFY(renderer.isValid());
    QCOMPARE(renderer.defaultSize(), QSize(50, 50));
}

void tst_Resources::twinIsThePictureAtTwiceTheSize_data()
{
    QTest::addColumn<QString>("path");
    for (const char* path : kTwinned) {
        QTest::newRow(path) << QString(path);
    }
}

// Drawn from the same drawing: the twin, halved, is the plain picture but for smoothing.
void tst_Resources::twinIsThePictureAtTwiceTheSize()
{
    QFETCH(QString, path);

    const QImage plain = QImage(path).convertToFormat(QImage::Format_ARGB32);
    const QImage halved = QImage(twinOf(path))
                              .scaled(plain.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                              .convertToFormat(QImage::Format_ARGB32);
    QVERIFY(!plain.isNull());
    QCOMPARE(halved.size(), plain.size());
    qint64 difference = 0;
    for (int y = 0; y < plain.height(); ++y) {
        for (int x = 0; x < plain.width(); ++x) {
            const QColor a = plain.pixelColor(x, y);
            const QColor b = halved.pixelColor(x, y);
            difference += qAbs(a.red() - b.red()) + qAbs(a.green() - b.green()) + qAbs(a.blue() - b.blue()) +
                          qAbs(a.alpha() - b.alpha());
        }
    }
    const double perPixel = double(difference) / (plain.width() * plain.height());
    QVERIFY2(perPixel < 24, qPrintable(QString("mean difference %1").arg(perPixel)));
}

void tst_Resources::nothingShippedBeyondTheNamedPaths()
{
    QSet<QString> expected(kIcons.begin(), kIcons.end());
    for (const Picture& picture : kPictures) {
        expected.insert(picture.path);
    }
    for (const char* path : kTwinned) {
        expected.insert(twinOf(path));
    }
    for (const QString& colour : kLedColours) {
        expected.insert(QString(":/resources/led/circle_%1.svg").arg(colour));
    }

    QSet<QString> shipped;
    for (const QString& root : {QString(":/resources"), QString(":/icons")}) {
        QDirIterator it(root, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            shipped.insert(it.next());
        }
    }
    QCOMPARE(shipped, expected);
}

// The tray shows the link state at 16 to 22 pixels; the two icons must not blur into one.
void tst_Resources::trayIconsDifferAtTraySize()
{
    for (int size : {16, 22}) {
        const QImage offline = QImage(":/resources/png/kaldeno_offline.png")
                                   .scaled(size, size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                                   .convertToFormat(QImage::Format_ARGB32);
        const QImage online = QImage(":/resources/png/kaldeno_online.png")
                                  .scaled(size, size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                                  .convertToFormat(QImage::Format_ARGB32);
        qint64 difference = 0;
        for (int y = 0; y < size; ++y) {
            for (int x = 0; x < size; ++x) {
                const QColor a = offline.pixelColor(x, y);
                const QColor b = online.pixelColor(x, y);
                difference += qAbs(a.red() - b.red()) + qAbs(a.green() - b.green()) + qAbs(a.blue() - b.blue());
            }
        }
        const double perPixel = double(difference) / (size * size);
        QVERIFY2(perPixel > 60, qPrintable(QString("%1 px: mean difference %2").arg(size).arg(perPixel)));
    }
}

// The switch buttons are laid over the control module picture: each must cover a switch cap,
// with the cap's dark recess just outside the button, as the label scales the picture.
void tst_Resources::controlModuleSwitchesSitUnderTheirButtons()
{
    QLabel label;
    label.setGeometry(QRect(kPictureLabel, QSize(151, 541)));
    label.setStyleSheet("image: url(:/resources/png/Kaldeno_knob_numbers.jpg);\n");
    const QImage shown = label.grab().toImage();
    QCOMPARE(shown.size(), QSize(151, 541));

    for (int n = 1; n <= 24; ++n) {
        const QRect button = QRect(kSwitchButtons[n - 1] - kPictureLabel, QSize(21, 21));
        const QPoint centre = button.center();
        const QString where = QString("switch %1").arg(n);
        QVERIFY2(lightness(shown, centre) > 150, qPrintable(where + ": no cap under the button"));
        for (const QPoint& outside : {QPoint(button.left() - 2, centre.y()), QPoint(button.right() + 2, centre.y()),
                                      QPoint(centre.x(), button.top() - 2), QPoint(centre.x(), button.bottom() + 2)}) {
            QVERIFY2(lightness(shown, outside) < 90,
                     qPrintable(where + QString(": cap shows outside the button at %1,%2")
                                            .arg(outside.x() + kPictureLabel.x())
                                            .arg(outside.y() + kPictureLabel.y())));
        }
    }
    const QRect dial = kEncoderDial.translated(-kPictureLabel);
    QVERIFY2(lightness(shown, dial.center()) > 120, "no encoder knob under the dial");
}

QTEST_MAIN(tst_Resources)
#include "tst_resources.moc"
