/*
 * Draws the sidebar column. A list is filled once with a disabled header item per section and one
 * row per destination, and a custom delegate paints it. A footer beneath holds a colored dot and
 * the status text. render pulls badges, selection and footer state from the model on
 * sidebarChanged and selectionChanged. Picking a row writes the selection back through
 * selectionPicked. Rows and headers are told apart only by whether itemRole data is present.
 */
#include "ui/window/SidebarView.h"

#include "ui/window/MainWindowModel.h"
#include "widgets/Colors.h"
#include "widgets/SymbolIcons.h"
#include "widgets/ViewStyle.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QListWidget>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

namespace ringlore {

namespace {

// itemRole holds the SidebarItem as an int and is absent on headers; badgeRole holds the badge
// count.
constexpr int itemRole = Qt::UserRole;
constexpr int badgeRole = Qt::UserRole + 1;

// The item's symbol in white on a rounded square of its tint.
QIcon sidebarIcon(SidebarItem item, qreal ratio)
{
    constexpr int size = 22;
    // Sized in device pixels with the ratio set, so at ratio 2 it is 44 by 44 pixels yet paints as
    // 22 by 22.
    QPixmap pixmap(QSize(size, size) * ratio);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    QLinearGradient gradient(0, 0, 0, size);
    // The top of the square is 15% lighter than the item's tint, fading to the plain tint at the
    // bottom.
    gradient.setColorAt(0, tint(item).lighter(115));
    gradient.setColorAt(1, tint(item));
    QPainterPath square;
    square.addRoundedRect(QRectF(0, 0, size, size), 6, 6);
    painter.fillPath(square, gradient);
    constexpr int glyph = 14;
    // (22 − 14) / 2 = 4, which centers the 14-pixel glyph in the 22-pixel square.
    const int inset = (size - glyph) / 2;
    painter.drawPixmap(inset, inset, Symbols::tinted(symbol(item), Qt::white, glyph, ratio));
    QIcon icon(pixmap);
    icon.addPixmap(pixmap, QIcon::Selected); // keep the tint when the row is selected
    return icon;
}

constexpr int rowInset = 8;   // between the list's edge and a row's rounded selection
constexpr int rowPadding = 6; // inside a row, around its icon and text
constexpr int iconSize = 22;

// Paints headers and rows on the sidebar's own background: a chosen row under a rounded
// accent fill, its text in the window's text color; a count badge at the trailing edge, none
// for 0.
class SidebarDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        // Measured with the same font() the painting uses. For a 16-pixel font a row is max(16,
        // 22) + 2·6 = 34 high; a header is its smaller font's height plus 10.
        const int text = QFontMetrics(font(option, index)).height();
        if (isHeader(index))
            return {0, text + 10};
        return {0, std::max(text, iconSize) + 2 * rowPadding};
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override
    {
        const QPalette& palette = option.palette;
        // Insets the row 8 pixels on each side and 1 at top and bottom, so adjacent selection
        // fills never touch.
        const QRect row = option.rect.adjusted(rowInset, 1, -rowInset, -1);
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        if (isHeader(index)) {
            painter->setFont(font(option, index));
            painter->setPen(ViewStyle::textColor(ViewStyle::TextRole::secondary, palette));
            // Bottom-aligned 2 pixels above the row's bottom, so the header sits against the rows
            // it titles.
            painter->drawText(row.adjusted(rowPadding, 0, -rowPadding, -2),
                              int(Qt::AlignLeft | Qt::AlignBottom), index.data().toString());
            painter->restore();
            return;
        }
        if (option.state & QStyle::State_Selected) {
            painter->setPen(Qt::NoPen);
            painter->setBrush(ViewStyle::selectionFill(palette));
            painter->drawRoundedRect(row, 6, 6);
        }
        const QIcon icon = index.data(Qt::DecorationRole).value<QIcon>();
        // Vertically centered on the row, nudged down 1 pixel.
        const QRect iconRect(row.left() + rowPadding, row.center().y() - iconSize / 2 + 1, iconSize,
                             iconSize);
        icon.paint(painter, iconRect);

        int right = row.right() - rowPadding;
        const int count = index.data(badgeRole).toInt();
        // The badge claims the trailing edge first; the title then ends one padding before the
        // badge's left edge.
        if (count > 0)
            right = paintBadge(*painter, option, QString::number(count), right) - rowPadding;
        // Spans from one padding past the icon to `right`; the title is elided to this width.
        const QRect text(iconRect.right() + 1 + rowPadding, row.top(),
                         right - iconRect.right() - rowPadding, row.height());
        painter->setFont(option.font);
        painter->setPen(palette.color(QPalette::WindowText));
        painter->drawText(
            text, int(Qt::AlignLeft | Qt::AlignVCenter),
            option.fontMetrics.elidedText(index.data().toString(), Qt::ElideRight, text.width()));
        // The ring is inset by half its 1.5-pixel pen, so the stroke stays inside the row rect.
        if (option.state & QStyle::State_HasFocus) {
            QColor ring = accentBlue();
            ring.setAlpha(140);
            painter->setPen(QPen(ring, 1.5));
            painter->setBrush(Qt::NoBrush);
            painter->drawRoundedRect(QRectF(row).adjusted(0.75, 0.75, -0.75, -0.75), 6, 6);
        }
        painter->restore();
    }

private:
    // Headers are added without itemRole data, so a missing value marks a header.
    static bool isHeader(const QModelIndex& index) { return !index.data(itemRole).isValid(); }

    static QFont font(const QStyleOptionViewItem& option, const QModelIndex& index)
    {
        QFont font = option.font;
        if (isHeader(index)) {
            // Headers are 85% of the list font in demibold; sizeHint and paint both use this, so
            // the measured and drawn sizes agree.
            font.setPointSizeF(font.pointSizeF() * 0.85);
            font.setWeight(QFont::DemiBold);
        }
        return font;
    }

    // Draws the badge ending at right; returns its left edge.
    static int paintBadge(QPainter& painter, const QStyleOptionViewItem& option,
                          const QString& text, int right)
    {
        QFont font = option.font;
        font.setPointSizeF(font.pointSizeF() * 0.85);
        const QFontMetrics metrics(font);
        const int height = metrics.height() + 2;
        // At least as wide as it is tall, so a single digit gives a circle, and a radius of half
        // the height rounds it into a pill.
        const int width = std::max(height, metrics.horizontalAdvance(text) + 12);
        // Centered on option.rect; the row is inset equally top and bottom, so the center is the
        // same.
        const QRect badge(right - width + 1, option.rect.center().y() - height / 2, width, height);
        QColor fill = option.palette.color(QPalette::WindowText);
        // A faint wash of the text color (alpha 28 of 255) behind the number.
        fill.setAlpha(28);
        painter.setPen(Qt::NoPen);
        painter.setBrush(fill);
        painter.drawRoundedRect(badge, height / 2.0, height / 2.0);
        painter.setPen(option.palette.color(QPalette::WindowText));
        painter.setFont(font);
        painter.drawText(badge, Qt::AlignCenter, text);
        return badge.left();
    }
};

} // namespace

SidebarView::SidebarView(MainWindowModel& window, QWidget* parent)
    : QWidget(parent), m_window(window), m_list(new QListWidget(this)), m_dot(new QLabel(this)),
      m_footerText(ViewStyle::plainLabel(QString(), this))
{
    m_list->setItemDelegate(new SidebarDelegate(m_list));
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setIconSize(QSize(iconSize, iconSize));
    m_list->setAccessibleName(QStringLiteral("Sidebar"));
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Paired with paintEvent, which fills the whole view with the sidebar background.
    m_list->viewport()->setAutoFillBackground(false); // the sidebar's background shows

    auto* footer = new QWidget(this);
    auto* row = new QHBoxLayout(footer);
    row->setContentsMargins(14, 10, 14, 10);
    row->setSpacing(8);
    m_dot->setFixedSize(8, 8);
    m_footerText->setFont(ViewStyle::caption());
    // Ignored horizontally, so long status text is cut rather than widening the sidebar past its
    // computed width.
    m_footerText->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    ViewStyle::setTextRole(m_footerText, ViewStyle::TextRole::secondary);
    // Sets the width bounds from the list's font before the layout is built.
    updateWidth();
    row->addWidget(m_dot);
    row->addWidget(m_footerText, 1);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 8, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_list, 1);
    layout->addWidget(footer);

    // Filled before currentItemChanged is connected, so changes while filling never reach the
    // model.
    fill();
    connect(m_list, &QListWidget::currentItemChanged, this, &SidebarView::selectionPicked);
    connect(&window, &MainWindowModel::sidebarChanged, this, &SidebarView::render);
    connect(&window, &MainWindowModel::selectionChanged, this, &SidebarView::render);
    // One render now for the initial badges, selection and footer.
    render();
}

void SidebarView::fill()
{
    const qreal ratio = devicePixelRatioF();
    for (const SidebarSection& section : sidebarSections()) {
        auto* header = new QListWidgetItem(section.header, m_list);
        // With no flags a header can be neither selected nor enabled, so it is never a choosable
        // row.
        header->setFlags(Qt::NoItemFlags);
        for (SidebarItem item : section.items) {
            auto* row = new QListWidgetItem(sidebarIcon(item, ratio), title(item), m_list);
            // Stored as an int; render and selectionPicked cast it back.
            row->setData(itemRole, static_cast<int>(item));
        }
    }
}

void SidebarView::render()
{
    const SidebarBadges badges = m_window.badges();
    for (int i = 0; i < m_list->count(); ++i) {
        QListWidgetItem* row = m_list->item(i);
        // Headers carry no badge and are never selected.
        if (!row->data(itemRole).isValid())
            continue;
        const auto item = static_cast<SidebarItem>(row->data(itemRole).toInt());
        const int count = badges.count(item);
        row->setData(badgeRole, count);
        // Screen readers get the count; an empty description when there is no badge.
        row->setData(Qt::AccessibleDescriptionRole, count > 0 ? QString::number(count) : QString());
        if (item == m_window.selection() && m_list->currentItem() != row) {
            // The blocker keeps currentItemChanged from firing, so syncing the list to the model
            // does not call setSelection back.
            const QSignalBlocker blocker(m_list);
            m_list->setCurrentItem(row);
        }
    }
    const FooterState footer = m_window.footerState();
    m_footerText->setText(statusFooterText(footer));
    // The 8-by-8 dot is redrawn on every render at the widget's current pixel ratio.
    QPixmap dot(QSize(8, 8) * devicePixelRatioF());
    dot.setDevicePixelRatio(devicePixelRatioF());
    dot.fill(Qt::transparent);
    QPainter painter(&dot);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(statusFooterColor(footer));
    painter.drawEllipse(QRectF(0, 0, 8, 8));
    // Painting is finished before the label takes the pixmap.
    painter.end();
    m_dot->setPixmap(dot);
}

// Wide enough for the longest title with its icon and a two-digit badge, in the current font.
void SidebarView::updateWidth()
{
    const QFontMetrics metrics(m_list->font());
    int widest = 0;
    for (SidebarItem item : allSidebarItems)
        widest = std::max(widest, metrics.horizontalAdvance(title(item)));
    const int badge = metrics.horizontalAdvance(QStringLiteral("99")) + 12;
    // Four paddings cover the icon's lead, icon to title, title to badge and the badge's trail.
    // For example, a widest title of 80, a badge of 14 + 12 = 26 and a scrollbar of 15 give 16 +
    // 24 + 22 + 80 + 26 + 15 = 183.
    const int width = 2 * rowInset + 4 * rowPadding + iconSize + widest + badge +
                      m_list->verticalScrollBar()->sizeHint().width();
    setMinimumWidth(width);
    // The user may widen it to half as much again: 183 allows up to 274.
    setMaximumWidth(width * 3 / 2);
}

void SidebarView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // Fills the whole widget; the list's viewport does not fill its own background, so this shows
    // through.
    painter.fillRect(rect(), ViewStyle::sidebarBackground(palette()));
}

void SidebarView::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // Titles and badges are measured in the list's font, so a font change re-measures them.
    if (event->type() == QEvent::FontChange)
        updateWidth();
}

void SidebarView::selectionPicked()
{
    QListWidgetItem* row = m_list->currentItem();
    // A null current item or a header leaves the selection unchanged.
    if (row && row->data(itemRole).isValid())
        m_window.setSelection(static_cast<SidebarItem>(row->data(itemRole).toInt()));
}

} // namespace ringlore
