// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QHash>
#include <QStringList>
#include <QWidget>

#include <memory>

class QSvgRenderer;

// One LED, lit or dark, drawn from an embedded SVG image scaled to the whole widget.
// The main window uses it as the console receive indicator; it only paints its state. Each image
// is read once: under console traffic the LED flashes many times a second.
class QLed final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(QLed)
    Q_PROPERTY(bool value READ value WRITE setValue)
    Q_PROPERTY(ledColor onColor READ onColor WRITE setOnColor)
    Q_PROPERTY(ledColor offColor READ offColor WRITE setOffColor)
    Q_PROPERTY(ledShape shape READ shape WRITE setShape)

public:
    // Fixed underlying types: values written through the property system are not checked by Qt,
    // and any int must be representable until the setter has refused it.
    enum ledColor : int
    {
        Red = 0,
        Green,
        Yellow,
        Grey,
        Orange,
        Purple,
        Blue
    };
    Q_ENUM(ledColor)

    enum ledShape : int
    {
        Circle = 0,
        Square,
        Triangle,
        Rounded
    };
    Q_ENUM(ledShape)

    explicit QLed(QWidget* parent = nullptr);
    ~QLed() override;

    bool value() const { return m_value; }
    ledColor onColor() const { return m_onColor; }
    ledColor offColor() const { return m_offColor; }
    ledShape shape() const { return m_shape; }

    // Resource path of the image that the next paint draws.
    QString currentImagePath() const;

public slots:
    void setValue(bool value);
    void setOnColor(ledColor color);
    void setOffColor(ledColor color);
    void setShape(ledShape shape);
    void toggleValue();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // The renderer of the image at `path`, read on first use; null when there is no such image.
    QSvgRenderer* rendererFor(const QString& path);

private:
    bool m_value;
    ledColor m_onColor;
    ledColor m_offColor;
    ledShape m_shape;
    QStringList shapePrefixes;
    QStringList colorFiles;
    // By resource path; an image that does not exist is remembered as null.
    QHash<QString, std::shared_ptr<QSvgRenderer>> renderers;
};
