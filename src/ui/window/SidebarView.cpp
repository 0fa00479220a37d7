#include "ui/window/SidebarView.h"

#include "ui/window/MainWindowModel.h"
#include "widgets/SymbolIcons.h"
#include "widgets/ViewStyle.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QListWidget>
#include <QPainter>
#include <QPainterPath>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

namespace ringlore {

namespace {

constexpr int itemRole = Qt::UserRole;
constexpr int badgeRole = Qt::UserRole + 1;

// The item's symbol in white on a rounded square of its tint.
QIcon sidebarIcon(SidebarItem item, qreal ratio)
{
    constexpr int size = 22;
    QPixmap pixmap(QSize(size, size) * ratio);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    QLinearGradient gradient(0, 0, 0, size);
    gradient.setColorAt(0, tint(item).lighter(115));
    gradient.setColorAt(1, tint(item));
    QPainterPath square;
    square.addRoundedRect(QRectF(0, 0, size, size), 6, 6);
    painter.fillPath(square, gradient);
    constexpr int glyph = 14;
    const int inset = (size - glyph) / 2;
    painter.drawPixmap(inset, inset, Symbols::tinted(symbol(item), Qt::white, glyph, ratio));
    QIcon icon(pixmap);
    icon.addPixmap(pixmap, QIcon::Selected); // keep the tint when the row is selected
    return icon;
}

// Draws a row's count badge at its trailing edge; 0 draws none.
class BadgeDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override
    {
        QStyledItemDelegate::paint(painter, option, index);
        const int count = index.data(badgeRole).toInt();
        if (count <= 0)
            return;
        const QString text = QString::number(count);
        QFont font = option.font;
        font.setPointSizeF(font.pointSizeF() * 0.85);
        const QFontMetrics metrics(font);
        const int height = metrics.height() + 2;
        const int width = std::max(height, metrics.horizontalAdvance(text) + 12);
        const QRect badge(option.rect.right() - width - 8, option.rect.center().y() - height / 2,
                          width, height);
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setPen(Qt::NoPen);
        painter->setBrush(QColor(0, 0, 0, 28));
        painter->drawRoundedRect(badge, height / 2.0, height / 2.0);
        painter->setPen(option.palette.color(QPalette::Text));
        painter->setFont(font);
        painter->drawText(badge, Qt::AlignCenter, text);
        painter->restore();
    }
};

} // namespace

SidebarView::SidebarView(MainWindowModel& window, QWidget* parent)
    : QWidget(parent), m_window(window), m_list(new QListWidget(this)), m_dot(new QLabel(this)),
      m_footerText(ViewStyle::plainLabel(QString(), this))
{
    setMinimumWidth(210);
    setMaximumWidth(300);
    m_list->setItemDelegate(new BadgeDelegate(m_list));
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setIconSize(QSize(22, 22));
    m_list->setAccessibleName(QStringLiteral("Sidebar"));
    m_list->setStyleSheet(QStringLiteral(
        "QListWidget { background: transparent; padding: 0 8px; outline: 0; }"
        "QListWidget::item { padding: 3px 6px; border-radius: 6px; }"
        "QListWidget::item:selected { background: rgba(8, 102, 255, 46); color: black; }"));
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, QColor(232, 232, 237));
    setPalette(palette);

    auto* footer = new QWidget(this);
    auto* row = new QHBoxLayout(footer);
    row->setContentsMargins(14, 10, 14, 10);
    row->setSpacing(8);
    m_dot->setFixedSize(8, 8);
    m_footerText->setFont(ViewStyle::caption());
    m_footerText->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    ViewStyle::setTextColour(m_footerText, ViewStyle::secondaryText());
    row->addWidget(m_dot);
    row->addWidget(m_footerText, 1);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 8, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_list, 1);
    layout->addWidget(footer);

    fill();
    connect(m_list, &QListWidget::currentItemChanged, this, &SidebarView::selectionPicked);
    connect(&window, &MainWindowModel::sidebarChanged, this, &SidebarView::render);
    connect(&window, &MainWindowModel::selectionChanged, this, &SidebarView::render);
    render();
}

void SidebarView::fill()
{
    const qreal ratio = devicePixelRatioF();
    for (const SidebarSection& section : sidebarSections()) {
        auto* header = new QListWidgetItem(section.header, m_list);
        header->setFlags(Qt::NoItemFlags);
        QFont font = m_list->font();
        font.setPointSizeF(font.pointSizeF() * 0.85);
        font.setWeight(QFont::DemiBold);
        header->setFont(font);
        header->setForeground(ViewStyle::secondaryText());
        for (SidebarItem item : section.items) {
            auto* row = new QListWidgetItem(sidebarIcon(item, ratio), title(item), m_list);
            row->setData(itemRole, static_cast<int>(item));
        }
    }
}

void SidebarView::render()
{
    const SidebarBadges badges = m_window.badges();
    for (int i = 0; i < m_list->count(); ++i) {
        QListWidgetItem* row = m_list->item(i);
        if (!row->data(itemRole).isValid())
            continue;
        const auto item = static_cast<SidebarItem>(row->data(itemRole).toInt());
        const int count = badges.count(item);
        row->setData(badgeRole, count);
        row->setData(Qt::AccessibleDescriptionRole, count > 0 ? QString::number(count) : QString());
        if (item == m_window.selection() && m_list->currentItem() != row) {
            const QSignalBlocker blocker(m_list);
            m_list->setCurrentItem(row);
        }
    }
    const FooterState footer = m_window.footerState();
    m_footerText->setText(statusFooterText(footer));
    QPixmap dot(QSize(8, 8) * devicePixelRatioF());
    dot.setDevicePixelRatio(devicePixelRatioF());
    dot.fill(Qt::transparent);
    QPainter painter(&dot);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(statusFooterColor(footer));
    painter.drawEllipse(QRectF(0, 0, 8, 8));
    painter.end();
    m_dot->setPixmap(dot);
}

void SidebarView::selectionPicked()
{
    QListWidgetItem* row = m_list->currentItem();
    if (row && row->data(itemRole).isValid())
        m_window.setSelection(static_cast<SidebarItem>(row->data(itemRole).toInt()));
}

} // namespace ringlore
