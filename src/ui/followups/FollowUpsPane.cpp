/*
 * Shows open or completed follow-ups as a list whose rows paint themselves: a done toggle, the
 * title wrapped to two lines above a person line, and a due date at the trailing edge, in the
 * error color when overdue. The pane owns a FollowUpsPaneModel and re-renders the header subtitle,
 * overlay and error line each time the model signals changed. Clicking the toggle or pressing
 * Space on a row asks the model to toggle that follow-up. sizeHint and paint share one layout
 * step, so measured and drawn heights match.
 */
#include "ui/followups/FollowUpsPane.h"

#include "ui/common/PaneListView.h"
#include "ui/common/RowPainting.h"
#include "ui/followups/FollowUpsPaneModel.h"
#include "widgets/PaneHeader.h"
#include "widgets/ViewStyle.h"

#include <QHelpEvent>
#include <QLabel>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QToolTip>
#include <QVBoxLayout>

namespace ringlore {

namespace {

// Row geometry in pixels: padding above and below, the gap between parts, the side inset, the
// toggle's square size and the title's line limit.
constexpr int kPadding = 3;
constexpr int kSpacing = 10;
constexpr int kInset = 8;
constexpr int kToggle = 24;
constexpr int kTitleLines = 2;

// The toggle square sits at the row's leading edge, centred vertically; for a row at y 0 of height
// 40 the inner row spans 3 to 36, its centre is 19, so the toggle's top is 7. Hit testing and
// painting share this rect, so clicks land where the symbol is drawn.
QRect toggleRect(const QRect& rowRect)
{
    const QRect row = rowRect.adjusted(kInset, kPadding, -kInset, -kPadding);
    return {row.left(), row.center().y() - kToggle / 2, kToggle, kToggle};
}

// The toggle, the title over the person line, and the due date at the trailing edge.
class FollowUpRowDelegate : public QStyledItemDelegate {
public:
    // Holds the model by reference, so the model must outlive the delegate; both belong to the
    // pane.
    FollowUpRowDelegate(const FollowUpsPaneModel& model, QObject* parent)
        : QStyledItemDelegate(parent), m_model(model)
    {
    }

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const Layout layout = layOut(option, option.rect, index);
        // Height is the padding, 6 extra pixels and the taller of the toggle and the text block: a
        // 40-pixel text block gives 6 + 6 + 40 = 52.
        return {200, 2 * kPadding + 6 + std::max(kToggle, layout.textHeight)};
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override
    {
        RowPainting::background(*painter, option);
        RowPainting::symbol(*painter, toggleRect(option.rect), m_model.toggleSymbol(),
                            m_model.toggleColor(), 20);
        const Layout layout = layOut(option, option.rect, index);
        const QRect row = option.rect.adjusted(kInset, kPadding, -kInset, -kPadding);
        const int top = row.center().y() - layout.textHeight / 2 + 1;
        RowPainting::wrapped(*painter, QPoint(layout.textLeft, top), layout.textWidth,
                             index.data().toString(), option.font, RowPainting::primaryText(option),
                             kTitleLines, m_model.showCompleted());
        RowPainting::line(*painter,
                          QRect(layout.textLeft, top + layout.titleHeight + 2, layout.textWidth,
                                QFontMetrics(ViewStyle::caption()).height()),
                          index.data(FollowUpsPaneModel::detailRole).toString(),
                          ViewStyle::caption(),
                          ViewStyle::textColor(ViewStyle::TextRole::secondary, option.palette));
        // Without a due text nothing is drawn here, and layOut already gave its space to the text.
        if (!layout.due.isEmpty()) {
            const bool overdue = index.data(FollowUpsPaneModel::overdueRole).toBool();
            RowPainting::line(
                *painter,
                QRect(row.right() - layout.dueWidth, row.top(), layout.dueWidth, row.height()),
                layout.due, ViewStyle::caption(),
                ViewStyle::textColor(overdue ? ViewStyle::TextRole::error
                                             : ViewStyle::TextRole::secondary,
                                     option.palette),
                Qt::AlignRight | Qt::AlignVCenter);
        }
    }

    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex&) override
    {
        // Only a tooltip over the toggle shows help; every other help event hides any tooltip and
        // is still reported handled, so no default item tooltip appears.
        if (event->type() == QEvent::ToolTip && toggleRect(option.rect).contains(event->pos())) {
            QToolTip::showText(event->globalPos(), m_model.toggleHelp(), view);
            return true;
        }
        QToolTip::hideText();
        return true;
    }

private:
    struct Layout {
        QString due;
        int dueWidth = 0;
        int textLeft = 0;
        int textWidth = 0;
        int titleHeight = 0;
        int textHeight = 0;
    };

    Layout layOut(const QStyleOptionViewItem& option, const QRect& rect,
                  const QModelIndex& index) const
    {
        const auto* view = qobject_cast<const QAbstractItemView*>(option.widget);
        // Size-hint queries may come with an empty rect, so the width falls back to the view's
        // viewport, then to 400.
        const int width = rect.width() > 0 ? rect.width() : view ? view->viewport()->width() : 400;
        Layout layout;
        layout.due = index.data(FollowUpsPaneModel::dueRole).toString();
        layout.dueWidth = layout.due.isEmpty()
                              ? 0
                              : QFontMetrics(ViewStyle::caption()).horizontalAdvance(layout.due);
        layout.textLeft = rect.left() + kInset + kToggle + kSpacing;
        // The text ends before the due text and its spacing, when there is a due text.
        const int right =
            rect.left() + width - kInset - (layout.dueWidth ? layout.dueWidth + kSpacing : 0);
        // At least 80 pixels wide, even in a narrow row.
        layout.textWidth = std::max(80, right - layout.textLeft);
        layout.titleHeight = RowPainting::wrappedHeight(index.data().toString(), option.font,
                                                        layout.textWidth, kTitleLines);
        layout.textHeight = layout.titleHeight + 2 + QFontMetrics(ViewStyle::caption()).height();
        return layout;
    }

    const FollowUpsPaneModel& m_model;
};

} // namespace

FollowUpsPane::FollowUpsPane(CloudStore& store, bool showCompleted, QWidget* parent)
    : RecordPane(showCompleted ? QStringLiteral("Completed") : QStringLiteral("Follow-ups"),
                 parent),
      m_model(new FollowUpsPaneModel(store, showCompleted, this)),
      m_error(ViewStyle::plainLabel({}, this))
{
    list()->setModel(m_model);
    list()->setItemDelegate(new FollowUpRowDelegate(*m_model, list()));
    list()->setResizeMode(QListView::Adjust);
    // Rows of many follow-ups are laid out a batch at a time, so the window keeps drawing.
    list()->setLayoutMode(QListView::Batched);
    list()->setSelectionMode(QAbstractItemView::NoSelection); // rows are plain; Space toggles
    // A click inside the toggle square toggles that row and is consumed; any other click reports
    // false.
    list()->setButtonClick([this](const QModelIndex& index, const QRect& row, const QPoint& at) {
        if (!toggleRect(row).contains(at))
            return false;
        m_model->toggleDone(index.row());
        return true;
    });
    connect(list(), &PaneListView::spacePressed, m_model,
            [this](const QModelIndex& index) { m_model->toggleDone(index.row()); });

    m_error->setFont(ViewStyle::caption());
    m_error->setAlignment(Qt::AlignCenter);
    m_error->setWordWrap(true);
    m_error->setContentsMargins(8, 8, 8, 8);
    m_error->setAccessibleName(QStringLiteral("Update error"));
    ViewStyle::setTextRole(m_error, ViewStyle::TextRole::error);
    column()->addWidget(m_error);

    connect(m_model, &FollowUpsPaneModel::changed, this, &FollowUpsPane::render);
    render();
}

// Reads everything from the model on each change, so the pane keeps no state besides its widgets.
void FollowUpsPane::render()
{
    header()->setSubtitle(m_model->subtitle());
    showOverlay(m_model->overlay());
    m_error->setText(m_model->errorText().value_or(QString()));
    m_error->setVisible(m_model->errorText().has_value());
}

} // namespace ringlore
