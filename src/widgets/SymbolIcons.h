#pragma once

#include <QColor>
#include <QIcon>
#include <QPixmap>
#include <QString>

namespace ringlore::Symbols {

// The freedesktop icon-theme name standing for a symbol name; empty for the symbols whose
// meaning only our own drawing carries.
QString themeName(const QString& symbol);

// The symbol as a button or tab icon: the icon theme's for the generic actions, else our own
// drawing, painted in the application palette's button text color (greyed when disabled).
QIcon icon(const QString& symbol);

// Our own drawing of the symbol, filled with one color, size by size device-independent pixels.
QPixmap tinted(const QString& symbol, const QColor& color, int size, qreal devicePixelRatio);

} // namespace ringlore::Symbols
