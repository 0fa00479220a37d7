#pragma once

#include <QColor>
#include <vector>

class QPalette;

namespace ringlore {

// The app's accent color: sRGB 8/255, 102/255, 1.0.
const QColor& accentBlue();

// Standard named colors of the views: the hues of symbols, tiles and status dots, which read
// on light and dark backgrounds alike. Text in one of these hues goes through readableOn().
namespace NamedColor {
QColor red();
QColor orange();
QColor yellow();
QColor green();
QColor mint();
QColor teal();
QColor indigo();
QColor pink();
QColor gray();
} // namespace NamedColor

// The contrast ratio of two opaque colors as WCAG 2 defines it, from 1 to 21.
double contrastRatio(const QColor& a, const QColor& b);

// a laid over b with a's alpha: the opaque color that results.
QColor composited(const QColor& a, const QColor& b);

// a moved towards b by amount (0: a, 1: b), alpha included.
QColor mixed(const QColor& a, const QColor& b, qreal amount);

// color, moved step by step towards towards until its contrast against every background
// reaches ratio; towards itself when no step does.
QColor readableOn(const QColor& color, const std::vector<QColor>& backgrounds, qreal ratio,
                  const QColor& towards);

// True when the palette's window is darker than its text: a dark theme.
bool isDark(const QPalette& palette);

} // namespace ringlore
