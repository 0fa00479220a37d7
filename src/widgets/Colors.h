#pragma once

#include <QColor>

namespace ringlore {

// The app's accent colour: sRGB 8/255, 102/255, 1.0.
const QColor& accentBlue();

// Standard named colours of the views.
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

} // namespace ringlore
