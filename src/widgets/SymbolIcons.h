#pragma once

#include <QColor>
#include <QIcon>
#include <QPixmap>
#include <QString>

namespace ringlore::Symbols {

// The freedesktop icon-theme name standing for a symbol name; empty when the theme has none.
QString themeName(const QString& symbol);

// The symbol from the icon theme, else our own drawing of it.
QIcon icon(const QString& symbol);

// The symbol's shape filled with one colour, size by size device-independent pixels.
QPixmap tinted(const QString& symbol, const QColor& colour, int size, qreal devicePixelRatio);

} // namespace ringlore::Symbols
