/*
 * Paints the two person-screen row widgets by hand with RowPainting. The note row is a button
 * whose title wraps to at most two lines above a caption-font date, with a chevron at the right
 * edge. The follow-up row is a fixed-height pair of single lines. Heights are computed from the
 * same padding, gap and font metrics that the paint code uses, so layout and painting agree.
 */
#include "ui/common/DetailRows.h"

#include "ui/common/RowPainting.h"
#include "widgets/ViewStyle.h"

#include <QApplication>
#include <QPainter>
#include <QStyleOptionViewItem>

namespace ringlore {

namespace {

// These are pixel spacings shared by the size and paint code: padding above and below, the gap
// between title and caption, and the chevron's width plus its distance from the text.
constexpr int rowPadding = 3;
constexpr int lineGap = 2;
constexpr int chevronSize = 10;
constexpr int chevronGap = 8;

QColor secondaryText(const QWidget& widget)
{
    return ViewStyle::textColor(ViewStyle::TextRole::secondary, widget.palette());
}

int lineHeight(const QFont& font)
{
    return QFontMetrics(font).height();
}

} // namespace

NoteRowButton::NoteRowButton(const QString& title, const QString& when, QWidget* parent)
    : QAbstractButton(parent), m_title(title), m_when(when)
{
    setAccessibleName(title);
    setAccessibleDescription(when);
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

QSize NoteRowButton::sizeHint() const
{
    // Uses a nominal 320-pixel width; once laid out, the row's height comes from heightForWidth
    // because hasHeightForWidth is true.
    const int width = 320;
    return {width, heightForWidth(width)};
}

int NoteRowButton::heightForWidth(int width) const
{
    // For width 320 the text gets 302 pixels, and the height is 3 + title (one or two body lines)
    // + 2 + one caption line + 3.
    return rowPadding +
           RowPainting::wrappedHeight(m_title, QApplication::font(), textWidth(width), 2) +
           lineGap + lineHeight(ViewStyle::caption()) + rowPadding;
}

int NoteRowButton::textWidth(int width) const
{
    // Clamped to 1 so a very narrow row never asks for wrapping at a zero or negative width.
    return std::max(1, width - chevronGap - chevronSize);
}

void NoteRowButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    QStyleOptionViewItem option;
    option.initFrom(this);
    option.rect = rect();
    // A pressed row is drawn with the selected background.
    if (isDown())
        option.state |= QStyle::State_Selected;
    RowPainting::background(painter, option);

    const int width = textWidth(this->width());
    const QFont body = QApplication::font();
    RowPainting::wrapped(painter, QPoint(0, rowPadding), width, m_title, body,
                         palette().color(QPalette::Text), 2);
    // Recomputed with the same width and two-line cap as heightForWidth, so the date sits right
    // under however many lines the title took.
    const int titleHeight = RowPainting::wrappedHeight(m_title, body, width, 2);
    RowPainting::line(
        painter,
        QRect(0, rowPadding + titleHeight + lineGap, width, lineHeight(ViewStyle::caption())),
        m_when, ViewStyle::caption(), secondaryText(*this));
    // The chevron spans the full height at the right edge, in the space the text width leaves out.
    RowPainting::symbol(painter, QRect(this->width() - chevronSize, 0, chevronSize, height()),
                        QStringLiteral("chevron.right"), secondaryText(*this), chevronSize);
    if (hasFocus()) {
        QStyleOptionFocusRect focus;
        focus.initFrom(this);
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, &painter, this);
    }
}

FollowUpRowView::FollowUpRowView(const QString& title, const QString& detail, QWidget* parent)
    : QWidget(parent), m_title(title), m_detail(detail)
{
    setAccessibleName(title);
    setAccessibleDescription(detail);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QSize FollowUpRowView::sizeHint() const
{
    return {320, minimumSizeHint().height()};
}

QSize FollowUpRowView::minimumSizeHint() const
{
    return {0, rowPadding + lineHeight(QApplication::font()) + lineGap +
                   lineHeight(ViewStyle::caption()) + rowPadding};
}

void FollowUpRowView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // The title gets exactly one body line, the same height minimumSizeHint reserves.
    const int titleHeight = lineHeight(QApplication::font());
    RowPainting::line(painter, QRect(0, rowPadding, width(), titleHeight), m_title,
                      QApplication::font(), palette().color(QPalette::Text));
    RowPainting::line(
        painter,
        QRect(0, rowPadding + titleHeight + lineGap, width(), lineHeight(ViewStyle::caption())),
        m_detail, ViewStyle::caption(), secondaryText(*this));
}

} // namespace ringlore
