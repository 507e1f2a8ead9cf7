// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/widgets/qled.h"
#include "paintcounter.h"

#include <QPainter>
#include <QRegularExpression>
#include <QSvgRenderer>
#include <QtTest>

namespace {

// Magenta is unlikely to appear in any LED image, so a pixel of this colour inside the LED's area
// means QLed painted nothing there; reference() fills with the same colour so both images share
// one background.
const QColor kParentColour(255, 0, 255);

// A parent with a known, flat background, so whatever the LED leaves unpainted shows as magenta.
struct LedOnParent
{
    // The parent is 10 pixels wider and taller than the LED, and the LED sits at 5,5, so the LED's
    // geometry in parent coordinates is exactly the rectangle ledArea() copies out.
    explicit LedOnParent(const QSize& ledSize)
    {
        parent.resize(ledSize + QSize(10, 10));
        QPalette palette = parent.palette();
        palette.setColor(QPalette::Window, kParentColour);
        parent.setPalette(palette);
        // Without auto-fill the Window colour of the palette is not painted, and the area behind
        // the LED would not be magenta.
        parent.setAutoFillBackground(true);
        // The parent owns the LED and deletes it with the fixture, so the raw pointer stays valid
        // as long as the fixture lives.
        led = new QLed(&parent);
        led->setGeometry(QRect(QPoint(5, 5), ledSize));
    }

    // What the user sees of the LED's area.
    QImage ledArea() { return parent.grab().toImage().convertToFormat(QImage::Format_RGB32).copy(led->geometry()); }

    QWidget parent;
    QLed* led = nullptr;
};

// The image drawn independently of QLed: an SVG scaled into the given size over the parent colour.
QImage reference(const QString& path, const QSize& size)
{
    // RGB32 is the format ledArea() converts to, so whole-image comparisons and pixelColor() read
    // the same channels in both images.
    QImage image(size, QImage::Format_RGB32);
    image.fill(kParentColour);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    QSvgRenderer renderer(path);
    // The drawing is rendered into the whole rectangle of the given size, matching a widget that
    // fills its own geometry.
    renderer.render(&painter, QRectF(QPointF(0, 0), size));
    return image;
}

// Returns the largest absolute difference of any red, green or blue channel over all pixels, alpha
// ignored: pixels (10,20,30) and (12,20,27) give 3.
int maxChannelDifference(const QImage& a, const QImage& b)
{
    int worst = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const QColor p = a.pixelColor(x, y);
            const QColor q = b.pixelColor(x, y);
            worst = qMax(worst,
                         qMax(qAbs(p.red() - q.red()), qMax(qAbs(p.green() - q.green()), qAbs(p.blue() - q.blue()))));
        }
    }
    return worst;
}

} // namespace

// Each test checks what QLed paints against an independently rendered SVG or against the flat
// parent colour, and checks its property setters for repaints and for values outside their
// enumerations.
class tst_QLed : public QObject
{
    Q_OBJECT

private slots:
    void drawsTheImageOfItsState_data();
    void drawsTheImageOfItsState();
    void toggleReturnsToTheDarkImage();
    void flashingDrawsEachStatesImage();
    void smallWidgetIsFilledByTheScaledImage();
    void settersScheduleARepaintEvenWithoutChange_data();
    void settersScheduleARepaintEvenWithoutChange();
    void shapesWithoutImagesDrawNothing_data();
    void shapesWithoutImagesDrawNothing();
    void propertiesRefuseValuesOutsideTheirEnumeration_data();
    void propertiesRefuseValuesOutsideTheirEnumeration();
};

void tst_QLed::drawsTheImageOfItsState_data()
{
    // The colours are ints so a row can give -1, meaning the setter is not called and the default
    // stays.
    QTest::addColumn<int>("onColor");
    QTest::addColumn<int>("offColor");
    QTest::addColumn<bool>("value");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QString>("expectedPath");

    const QSize full(50, 50);
    // With no setter called, an unlit LED shows the grey circle.
    QTest::newRow("new widget is dark grey") << -1 << -1 << false << full << ":/resources/led/circle_grey.svg";
    QTest::newRow("lit red") << int(QLed::Red) << -1 << true << full << ":/resources/led/circle_red.svg";
    QTest::newRow("lit green") << int(QLed::Green) << -1 << true << full << ":/resources/led/circle_green.svg";
    // Lit with a yellow off colour still shows purple: only the on colour counts while lit.
    QTest::newRow("lit uses on colour only")
        << int(QLed::Purple) << int(QLed::Yellow) << true << full << ":/resources/led/circle_purple.svg";
    QTest::newRow("dark uses off colour only")
        << int(QLed::Purple) << int(QLed::Blue) << false << full << ":/resources/led/circle_blue.svg";
    QTest::newRow("dark orange") << -1 << int(QLed::Orange) << false << full << ":/resources/led/circle_orange.svg";
    QTest::newRow("receive indicator size, lit")
        << int(QLed::Red) << -1 << true << QSize(15, 15) << ":/resources/led/circle_red.svg";
    // A non-square widget must stretch the drawing into 40 x 20 rather than keep a square.
    QTest::newRow("stretched widget") << -1 << -1 << false << QSize(40, 20) << ":/resources/led/circle_grey.svg";
}

// Compares what the widget shows with the expected image rendered on its own, so a wrong
// file, colour or geometry shows up as different pixels.
void tst_QLed::drawsTheImageOfItsState()
{
    QFETCH(int, onColor);
    QFETCH(int, offColor);
    QFETCH(bool, value);
    QFETCH(QSize, size);
    QFETCH(QString, expectedPath);

    LedOnParent fixture(size);
    if (onColor >= 0) {
        fixture.led->setOnColor(QLed::ledColor(onColor));
    }
    if (offColor >= 0) {
        fixture.led->setOffColor(QLed::ledColor(offColor));
    }
    fixture.led->setValue(value);

    // The path is checked separately from the pixels, so a wrong file choice is reported by name.
    QCOMPARE(fixture.led->currentImagePath(), expectedPath);
    const QImage shown = fixture.ledArea();
    QCOMPARE(shown.size(), size);
    // This gives a direct message when nothing was drawn, before the pixel-by-pixel comparison.
    QVERIFY2(shown.pixelColor(size.width() / 2, size.height() / 2) != kParentColour, "drew nothing");
    // A difference of up to 2 per channel absorbs small rounding differences between the widget's
    // rendering and the reference's.
    QVERIFY(maxChannelDifference(shown, reference(expectedPath, size)) <= 2);
}

void tst_QLed::toggleReturnsToTheDarkImage()
{
    // The LED has no parent and is never shown; only its state and chosen path are checked.
    QLed led(nullptr);
    QCOMPARE(led.value(), false);
    QCOMPARE(led.onColor(), QLed::Red);
    QCOMPARE(led.offColor(), QLed::Grey);
    QCOMPARE(led.shape(), QLed::Circle);

    led.setOnColor(QLed::Red);
    led.setValue(true);
    QCOMPARE(led.currentImagePath(), QString(":/resources/led/circle_red.svg"));
    // Toggling the lit red LED makes it unlit, and it shows the grey off image, not a dimmed red.
    led.toggleValue();
    QCOMPARE(led.value(), false);
    QCOMPARE(led.currentImagePath(), QString(":/resources/led/circle_grey.svg"));
    led.toggleValue();
    QCOMPARE(led.value(), true);
}

// The receive indicator flashes with every burst of reports: however often it changes, and after
// its colour changed, each paint shows the image of the state it is in.
void tst_QLed::flashingDrawsEachStatesImage()
{
    const QSize size(15, 15);
    LedOnParent fixture(size);
    const struct
    {
        bool value;
        QLed::ledColor onColor;
        const char* path;
    } steps[] = {
        {true, QLed::Red, ":/resources/led/circle_red.svg"},
        {false, QLed::Red, ":/resources/led/circle_grey.svg"},
        {true, QLed::Red, ":/resources/led/circle_red.svg"},
        {true, QLed::Green, ":/resources/led/circle_green.svg"},
        {false, QLed::Green, ":/resources/led/circle_grey.svg"},
        {true, QLed::Red, ":/resources/led/circle_red.svg"},
    };
    for (const auto& step : steps) {
        // The colour is set before the value in every step, so the fourth step changes the colour
        // of an LED that is already lit.
        fixture.led->setOnColor(step.onColor);
        fixture.led->setValue(step.value);
        // ledArea() grabs the widget at once, so each step checks the image of that exact state.
        QVERIFY2(maxChannelDifference(fixture.ledArea(), reference(QString::fromLatin1(step.path), size)) <= 2,
                 step.path);
    }
}

// The receive indicator is 15 x 15: the 50 x 50 drawing must shrink into it, not be cropped.
void tst_QLed::smallWidgetIsFilledByTheScaledImage()
{
    // The SVG files are 50 x 50, so this LED must draw them at less than a third of that size.
    LedOnParent fixture(QSize(15, 15));
    fixture.led->setValue(true);
    const QImage shown = fixture.ledArea();

    // The bezel reaches each edge's middle; the corners lie outside the round LED.
    for (const QPoint& edge : {QPoint(7, 1), QPoint(1, 7), QPoint(13, 7), QPoint(7, 13)}) {
        QVERIFY2(shown.pixelColor(edge) != kParentColour,
                 qPrintable(QString("edge %1,%2 unpainted").arg(edge.x()).arg(edge.y())));
    }
    // Opposite corners lie outside the round drawing and must stay the parent colour.
    QCOMPARE(shown.pixelColor(0, 0), kParentColour);
    QCOMPARE(shown.pixelColor(14, 14), kParentColour);
    const QColor centre = shown.pixelColor(7, 7);
    // The red channel must exceed green and blue by more than 60, which a grey or bezel pixel does
    // not.
    QVERIFY2(centre.red() > centre.green() + 60 && centre.red() > centre.blue() + 60, "centre is not the red lens");
}

void tst_QLed::settersScheduleARepaintEvenWithoutChange_data()
{
    QTest::addColumn<QString>("call");
    QTest::newRow("setValue(true) while lit") << "value";
    QTest::newRow("setOnColor(current)") << "onColor";
    QTest::newRow("setOffColor(current)") << "offColor";
    QTest::newRow("setShape(current)") << "shape";
    QTest::newRow("toggleValue") << "toggle";
}

void tst_QLed::settersScheduleARepaintEvenWithoutChange()
{
    QFETCH(QString, call);

    // The window is shown and exposed so that scheduled repaints are actually delivered as paint
    // events.
    LedOnParent fixture(QSize(15, 15));
    fixture.led->setValue(true);
    fixture.parent.show();
    QVERIFY(QTest::qWaitForWindowExposed(&fixture.parent));
    PaintCounter counter;
    fixture.led->installEventFilter(&counter);
    // The first wait lets pending paints from showing arrive; after the reset, the second wait
    // proves the widget is idle, so any later paint comes from the call.
    QTest::qWait(20);
    counter.paints = 0;
    QTest::qWait(20);
    QCOMPARE(counter.paints, 0);

    if (call == "value") {
        fixture.led->setValue(true);
    } else if (call == "onColor") {
        // Each setter is given the value already set, so nothing changes, yet a repaint is still
        // expected.
        fixture.led->setOnColor(fixture.led->onColor());
    } else if (call == "offColor") {
        fixture.led->setOffColor(fixture.led->offColor());
    } else if (call == "shape") {
        fixture.led->setShape(fixture.led->shape());
    } else {
        fixture.led->toggleValue();
    }
    // A repaint is scheduled, not done at once, so QTRY_VERIFY processes events until the count
    // rises or it times out.
    QTRY_VERIFY(counter.paints > 0);
}

// These shapes have no image files; the LED must then leave its area untouched.
void tst_QLed::shapesWithoutImagesDrawNothing_data()
{
    QTest::addColumn<int>("shape");
    QTest::addColumn<bool>("value");
    QTest::newRow("square, dark") << int(QLed::Square) << false;
    QTest::newRow("square, lit") << int(QLed::Square) << true;
    QTest::newRow("triangle") << int(QLed::Triangle) << true;
    QTest::newRow("rounded") << int(QLed::Rounded) << false;
}

void tst_QLed::shapesWithoutImagesDrawNothing()
{
    QFETCH(int, shape);
    QFETCH(bool, value);

    LedOnParent fixture(QSize(50, 50));
    fixture.led->setValue(value);
    // Before the shape changes, the LED shows, so a blank area afterwards comes from the shape.
    QVERIFY(fixture.ledArea().pixelColor(25, 25) != kParentColour);

    fixture.led->setShape(QLed::ledShape(shape));
    QImage onlyParent(50, 50, QImage::Format_RGB32);
    onlyParent.fill(kParentColour);
    // The whole 50 x 50 area must equal the flat parent colour, not just the centre.
    QCOMPARE(fixture.ledArea(), onlyParent);

    // Back to a shape with images, the LED shows again.
    fixture.led->setShape(QLed::Circle);
    QVERIFY(fixture.ledArea().pixelColor(25, 25) != kParentColour);
}

void tst_QLed::propertiesRefuseValuesOutsideTheirEnumeration_data()
{
    QTest::addColumn<QByteArray>("property");
    QTest::addColumn<QVariant>("written");
    QTest::addColumn<bool>("refused");
    QTest::addColumn<int>("expected");

    // Each property starts from a non-default value (Green, Blue, Triangle) so that keeping
    // the old value cannot be mistaken for a reset.
    QTest::newRow("onColor just past the end") << QByteArray("onColor") << QVariant(7) << true << int(QLed::Green);
    // Both the value just past the end and one far out must be refused, leaving Green.
    QTest::newRow("onColor far out") << QByteArray("onColor") << QVariant(1000) << true << int(QLed::Green);
    QTest::newRow("offColor negative") << QByteArray("offColor") << QVariant(-1) << true << int(QLed::Blue);
    QTest::newRow("shape just past the end") << QByteArray("shape") << QVariant(4) << true << int(QLed::Triangle);
    QTest::newRow("shape negative") << QByteArray("shape") << QVariant(-3) << true << int(QLed::Triangle);
    // 6 is accepted as a number and read back as QLed::Blue.
    QTest::newRow("onColor by number") << QByteArray("onColor") << QVariant(6) << false << int(QLed::Blue);
    // A string is taken by enumerator name through the property system.
    QTest::newRow("offColor by name") << QByteArray("offColor") << QVariant("Yellow") << false << int(QLed::Yellow);
    QTest::newRow("shape by name") << QByteArray("shape") << QVariant("Rounded") << false << int(QLed::Rounded);
}

void tst_QLed::propertiesRefuseValuesOutsideTheirEnumeration()
{
    QFETCH(QByteArray, property);
    QFETCH(QVariant, written);
    QFETCH(bool, refused);
    QFETCH(int, expected);

    // Green, Blue and Triangle are set before the write, so a refused write leaves them and reads
    // back as the start value.
    LedOnParent fixture(QSize(20, 20));
    QLed* led = fixture.led;
    led->setOnColor(QLed::Green);
    led->setOffColor(QLed::Blue);
    led->setShape(QLed::Triangle);

    if (refused) {
        // For refused writes the warning is expected; if QLed does not print it, the test fails.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^QLed: ignoring unknown"));
    }
    // Going through setProperty exercises the property system's path, not the typed setters.
    led->setProperty(property.constData(), written);
    QCOMPARE(led->property(property.constData()).toInt(), expected);

    // Painting must still find an image path for every state.
    led->setShape(QLed::Circle);
    for (bool value : {false, true}) {
        led->setValue(value);
        QVERIFY(led->currentImagePath().startsWith(":/resources/led/circle_"));
        // The centre of the 20 x 20 LED must be painted in both states.
        QVERIFY(fixture.ledArea().pixelColor(10, 10) != kParentColour);
    }
}

// QTEST_MAIN creates the application that widgets and grabbing need.
QTEST_MAIN(tst_QLed)
#include "tst_qled.moc"
