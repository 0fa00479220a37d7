#pragma once

#include <QByteArray>
#include <QRect>
#include <QSize>

class QWidget;

namespace ringlore::WindowPlacement {

// wanted made to fit available: no larger than it, and moved inside it.
QRect fitted(const QRect& wanted, const QRect& available);

// Sizes and places a top-level window before it is shown: the geometry saved by
// QWidget::saveGeometry() when there is one, else preferred centred on the primary screen;
// either way inside the available area of the screen it lands on, title bar included.
void restore(QWidget* window, const QByteArray& saved, const QSize& preferred);

} // namespace ringlore::WindowPlacement
