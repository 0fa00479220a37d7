/*
 * Supplies the views' shared fonts, colours, label and icon helpers. Every font is the application
 * font scaled by a factor with a set weight, so text sizes follow the base font; the colours are
 * fixed RGB values.
 */
#include "ui/ViewStyle.h"

#include <QApplication>
#include <QIcon>
#include <QPalette>
#include <QWidget>

namespace ringlore::ViewStyle {

namespace {

QFont scaled(qreal factor, QFont::Weight weight = QFont::Normal)
{
    QFont font = QApplication::font();
    // E.g. a 13-point base font gives largeTitle 26 points, title3 14.95 and caption 11.05.
    font.setPointSizeF(font.pointSizeF() * factor);
    font.setWeight(weight);
    return font;
}

} // namespace

QFont largeTitle()
{
    return scaled(2.0, QFont::Bold);
}

QFont title3()
{
    return scaled(1.15);
}

QFont headline()
{
    return scaled(1.0, QFont::DemiBold);
}

QFont subheadline()
{
    return scaled(0.9);
}

QFont callout()
{
    return scaled(0.95);
}

QFont caption()
{
    return scaled(0.85);
}

QColor secondaryText()
{
    return QColor(110, 110, 115);
}

QColor errorText()
{
    return QColor(215, 0, 21);
}

QLabel* plainLabel(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(parent);
    // Plain text is set before the text, so markup in outside text is shown exactly as typed.
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    return label;
}

void setTextColour(QWidget* widget, const QColor& colour)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, colour);
    // Both roles are set so labels (WindowText) and text-entry widgets (Text) take the colour.
    palette.setColor(QPalette::Text, colour);
    widget->setPalette(palette);
}

QPixmap appIcon(int size, qreal devicePixelRatio)
{
    return QIcon(QStringLiteral(":/app/ringlore.svg")).pixmap(QSize(size, size), devicePixelRatio);
}

} // namespace ringlore::ViewStyle
