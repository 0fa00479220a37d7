#pragma once

#include <QColor>
#include <QFont>
#include <QRect>
#include <QString>

class QPainter;
class QStyleOptionViewItem;

// Drawing helpers for the pane lists' rows, which paint themselves.
namespace ringlore::RowPainting {

// The row's rounded highlight when selected or under the pointer.
void background(QPainter& painter, const QStyleOptionViewItem& option);

QColor primaryText(const QStyleOptionViewItem& option);

// The symbol in one color, size pixels square, centred in frame.
void symbol(QPainter& painter, const QRect& frame, const QString& name, const QColor& color,
            int size);

// One line of text in rect, elided at the end when too long.
void line(QPainter& painter, const QRect& rect, const QString& text, const QFont& font,
          const QColor& color, Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter);

// Text wrapped into at most maxLines lines of width, the last one elided; drawn from
// topLeft. wrappedHeight gives the height it takes.
void wrapped(QPainter& painter, QPoint topLeft, int width, const QString& text, const QFont& font,
             const QColor& color, int maxLines, bool strikeOut = false);
int wrappedHeight(const QString& text, const QFont& font, int width, int maxLines);

} // namespace ringlore::RowPainting
