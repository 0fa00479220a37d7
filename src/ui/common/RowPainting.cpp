/*
 * Paints the parts of a self-drawn list row: the highlight, a tinted symbol, single elided lines
 * and text wrapped to a line limit. wrapped and wrappedHeight both go through the same wrap step,
 * so a delegate's size hint and its painting agree on how many lines a text takes.
 */
#include "ui/common/RowPainting.h"

#include "ui/common/SidebarItem.h"
#include "widgets/Colors.h"
#include "widgets/SymbolIcons.h"
#include "widgets/ViewStyle.h"

#include <QPainter>
#include <QStyleOptionViewItem>
#include <QTextLayout>

namespace ringlore::RowPainting {

namespace {

// Lays text out in at most maxLines lines of width; the last line takes the rest, elided.
QStringList wrap(const QString& text, const QFont& font, int width, int maxLines)
{
    QStringList lines;
    QString laidOut = text;
    // Line breaks become Unicode line separators so QTextLayout breaks lines at them within one
    // paragraph.
    laidOut.replace(QLatin1Char('\n'), QChar::LineSeparator);
    QTextLayout layout(laidOut, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    for (int i = 0; i < maxLines; ++i) {
        QTextLine textLine = layout.createLine();
        if (!textLine.isValid())
            break;
        textLine.setLineWidth(width);
        QString piece = laidOut.mid(textLine.textStart(), textLine.textLength());
        // The last allowed line is redone from its start to the end of the whole text, with
        // whitespace collapsed, then elided to width, so text that would need more lines ends in
        // an ellipsis.
        if (i == maxLines - 1)
            piece = QFontMetrics(font).elidedText(laidOut.mid(textLine.textStart()).simplified(),
                                                  Qt::ElideRight, width);
        lines << piece.trimmed();
    }
    layout.endLayout();
    // An empty text still yields one blank line, so wrappedHeight never returns zero.
    if (lines.isEmpty())
        lines << QString();
    return lines;
}

} // namespace

void background(QPainter& painter, const QStyleOptionViewItem& option)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // Inset by half a pixel at the sides and 1.5 at top and bottom, so the highlights of
    // neighbouring rows do not touch.
    const QRectF rect = QRectF(option.rect).adjusted(0.5, 1.5, -0.5, -1.5);
    if (option.state & (QStyle::State_Selected | QStyle::State_MouseOver)) {
        painter.setPen(Qt::NoPen);
        painter.setBrush((option.state & QStyle::State_Selected)
                             ? ViewStyle::selectionFill(option.palette)
                             : ViewStyle::hoverFill(option.palette));
        painter.drawRoundedRect(rect, 6, 6);
    }
    // The keyboard's row in a list without selection.
    if ((option.state & QStyle::State_HasFocus) && !(option.state & QStyle::State_Selected)) {
        QColor ring = accentBlue();
        ring.setAlpha(140);
        painter.setPen(QPen(ring, 1.5));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(rect, 6, 6);
    }
    painter.restore();
}

QColor primaryText(const QStyleOptionViewItem& option)
{
    return option.palette.color(QPalette::Text);
}

void symbol(QPainter& painter, const QRect& frame, const QString& name, const QColor& color,
            int size)
{
    const QPixmap pixmap =
        Symbols::tinted(name, color, size, painter.device()->devicePixelRatioF());
    // The pixmap is drawn at its device-independent size, so one made for the device's pixel ratio
    // covers its logical size.
    QRect target(QPoint(0, 0), pixmap.deviceIndependentSize().toSize());
    target.moveCenter(frame.center());
    painter.drawPixmap(target, pixmap);
}

void line(QPainter& painter, const QRect& rect, const QString& text, const QFont& font,
          const QColor& color, Qt::Alignment alignment)
{
    painter.save();
    painter.setFont(font);
    painter.setPen(color);
    painter.drawText(rect, int(alignment),
                     QFontMetrics(font).elidedText(text, Qt::ElideRight, rect.width()));
    painter.restore();
}

void wrapped(QPainter& painter, QPoint topLeft, int width, const QString& text, const QFont& font,
             const QColor& color, int maxLines, bool strikeOut)
{
    QFont drawn = font;
    drawn.setStrikeOut(strikeOut);
    // Height and wrapping both use font rather than drawn, as wrappedHeight does, so the drawn
    // lines match the measured height.
    const int height = QFontMetrics(font).height();
    QPoint at = topLeft;
    for (const QString& piece : wrap(text, font, width, maxLines)) {
        line(painter, QRect(at, QSize(width, height)), piece, drawn, color);
        at.ry() += height;
    }
}

int wrappedHeight(const QString& text, const QFont& font, int width, int maxLines)
{
    // For example, a text that needs three lines with maxLines 2 gives two lines, so twice the
    // font height.
    return int(wrap(text, font, width, maxLines).size()) * QFontMetrics(font).height();
}

} // namespace ringlore::RowPainting
