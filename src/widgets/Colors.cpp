#include "widgets/Colors.h"

namespace ringlore {

const QColor& accentBlue()
{
    static const QColor colour = QColor::fromRgbF(8.0f / 255.0f, 102.0f / 255.0f, 1.0f, 1.0f);
    return colour;
}

// The platform's standard colours, as the light appearance shows them.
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

} // namespace ringlore
