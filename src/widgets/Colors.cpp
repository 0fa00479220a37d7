/*
 * Provides the app's color helpers: the accent color, fixed named hues, and arithmetic for judging
 * and adjusting text legibility. contrastRatio uses the WCAG relative luminance of each color.
 * readableOn walks a color towards a target through mixed() until that ratio holds against every
 * background, and composited flattens a translucent color onto an opaque one before it is
 * measured. isDark reads a palette to tell whether a dark theme is in use.
 */
#include "widgets/Colors.h"

#include <QPalette>
#include <algorithm>
#include <cmath>

namespace ringlore {

const QColor& accentBlue()
{
    // A function-local static, built on the first call and reused after that, so callers may keep
    // the returned reference.
    static const QColor color = QColor::fromRgbF(8.0f / 255.0f, 102.0f / 255.0f, 1.0f, 1.0f);
    return color;
}

// The platform's standard colors, as the light appearance shows them.
namespace NamedColor {
QColor red()
{
    return QColor(255, 59, 48);
}
QColor orange()
{
    return QColor(255, 149, 0);
}
QColor yellow()
{
    return QColor(255, 204, 0);
}
QColor green()
{
    return QColor(40, 205, 65);
}
QColor mint()
{
    return QColor(0, 199, 190);
}
QColor teal()
{
    return QColor(89, 173, 196);
}
QColor indigo()
{
    return QColor(88, 86, 214);
}
QColor pink()
{
    return QColor(255, 45, 85);
}
QColor gray()
{
    return QColor(142, 142, 147);
}
} // namespace NamedColor

namespace {

// Converts a gamma-encoded sRGB channel in 0..1 to linear light. Small values take the straight
// segment: 0.04 gives about 0.0031.
double linear(double channel)
{
    return channel <= 0.04045 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
}

double luminance(const QColor& color)
{
    const QColor rgb = color.toRgb();
    // The weights follow the eye's sensitivity, so pure green gives 0.7152 while pure blue gives
    // only 0.0722.
    return 0.2126 * linear(rgb.redF()) + 0.7152 * linear(rgb.greenF()) +
           0.0722 * linear(rgb.blueF());
}

} // namespace

double contrastRatio(const QColor& a, const QColor& b)
{
    const double la = luminance(a);
    const double lb = luminance(b);
    // The order of the arguments does not matter. White against black gives (1 + 0.05) / (0 +
    // 0.05) = 21, and any color against itself gives 1.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor composited(const QColor& a, const QColor& b)
{
    const qreal alpha = a.alphaF();
    const QColor top = a.toRgb();
    const QColor bottom = b.toRgb();
    // The result is always opaque, since b's alpha is not read. A 50% white over black gives gray
    // at 0.5 in each channel.
    return QColor::fromRgbF(top.redF() * alpha + bottom.redF() * (1 - alpha),
                            top.greenF() * alpha + bottom.greenF() * (1 - alpha),
                            top.blueF() * alpha + bottom.blueF() * (1 - alpha));
}

QColor mixed(const QColor& a, const QColor& b, qreal amount)
{
    const QColor from = a.toRgb();
    const QColor to = b.toRgb();
    // A straight linear step on the encoded channels; amount 0.5 from black to white gives 0.5
    // gray, not a perceptual midpoint.
    auto step = [amount](float x, float y) { return x + (y - x) * float(amount); };
    return QColor::fromRgbF(step(from.redF(), to.redF()), step(from.greenF(), to.greenF()),
                            step(from.blueF(), to.blueF()), step(from.alphaF(), to.alphaF()));
}

QColor readableOn(const QColor& color, const std::vector<QColor>& backgrounds, qreal ratio,
                  const QColor& towards)
{
    constexpr int steps = 50;
    // Steps go from amount 0 (color unchanged) to 49/50. With an empty list, all_of is true, so
    // color comes back as it is.
    for (int i = 0; i < steps; ++i) {
        const QColor candidate = mixed(color, towards, qreal(i) / steps);
        const bool readable =
            std::all_of(backgrounds.begin(), backgrounds.end(), [&](const QColor& background) {
                return contrastRatio(candidate, background) >= ratio;
            });
        if (readable)
            return candidate;
    }
    return towards;
}

bool isDark(const QPalette& palette)
{
    // Compares the active window color with the window text color; a palette where both have the
    // same lightness counts as light.
    return palette.color(QPalette::Active, QPalette::Window).lightnessF() <
           palette.color(QPalette::Active, QPalette::WindowText).lightnessF();
}

} // namespace ringlore
