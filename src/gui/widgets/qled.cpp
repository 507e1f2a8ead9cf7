// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/widgets/qled.h"

#include "gui/widgets/keyweaveresources.h"

#include <QDebug>
#include <QFile>
#include <QMetaEnum>
#include <QPainter>
#include <QSvgRenderer>

namespace {

// Values written through the property system (designer files, setProperty) arrive
// unchecked as plain integers; the paint code indexes the path lists with them.
template<typename Enum>
bool isKnownValue(Enum value)
{
    return QMetaEnum::fromType<Enum>().valueToKey(static_cast<int>(value)) != nullptr;
}

} // namespace

QLed::QLed(QWidget* parent)
    : QWidget(parent)
    , m_value(false)
    , m_onColor(Red)
    , m_offColor(Grey)
    , m_shape(Circle)
    , shapePrefixes{QStringLiteral(":/resources/led/circle_"), QStringLiteral(":/resources/led/square_"),
                    QStringLiteral(":/resources/led/triang_"), QStringLiteral(":/resources/led/round_")}
    , colorFiles{QStringLiteral("red.svg"),  QStringLiteral("green.svg"),  QStringLiteral("yellow.svg"),
                 QStringLiteral("grey.svg"), QStringLiteral("orange.svg"), QStringLiteral("purple.svg"),
                 QStringLiteral("blue.svg")}
{
    keyweaveInitResources();
}

QLed::~QLed() = default;

QString QLed::currentImagePath() const
{
    return shapePrefixes.at(m_shape) + colorFiles.at(m_value ? m_onColor : m_offColor);
}

void QLed::setValue(bool value)
{
    m_value = value;
    update();
}

// An unknown colour or shape is refused and the previous one kept: the LED keeps showing
// a meaningful state instead of a guessed one.
void QLed::setOnColor(ledColor color)
{
    if (isKnownValue(color)) {
        m_onColor = color;
    } else {
        qWarning() << "QLed: ignoring unknown on colour" << static_cast<int>(color);
    }
    update();
}

void QLed::setOffColor(ledColor color)
{
    if (isKnownValue(color)) {
        m_offColor = color;
    } else {
        qWarning() << "QLed: ignoring unknown off colour" << static_cast<int>(color);
    }
    update();
}

void QLed::setShape(ledShape shape)
{
    if (isKnownValue(shape)) {
        m_shape = shape;
    } else {
        qWarning() << "QLed: ignoring unknown shape" << static_cast<int>(shape);
    }
    update();
}

void QLed::toggleValue()
{
    m_value = !m_value;
    update();
}

void QLed::paintEvent(QPaintEvent* /*event*/)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);

    // Only circle images are shipped. Another shape draws nothing and lets the parent show.
    if (QSvgRenderer* renderer = rendererFor(currentImagePath())) {
        renderer->render(&painter, QRectF(rect()));
    }
}

QSvgRenderer* QLed::rendererFor(const QString& path)
{
    auto found = renderers.constFind(path);
    if (found == renderers.constEnd()) {
        // Checking first keeps a missing image from warning when it is loaded.
        std::shared_ptr<QSvgRenderer> renderer;
        if (QFile::exists(path)) {
            renderer = std::make_shared<QSvgRenderer>(path);
        }
        found = renderers.insert(path, renderer);
    }
    return found.value().get();
}
