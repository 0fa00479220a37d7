/*
 * Shows the notes list through a custom row delegate and connects the search field and row opening
 * to NotesPaneModel. Each row paints the channel's symbol in a fixed column, the title wrapped to
 * at most two lines, and beneath it a caption line with the person and time. sizeHint and paint
 * both use textHeight, so the height a row reserves matches what it paints. The subtitle and
 * overlay are refreshed each time the model emits changed.
 */
#include "ui/notes/NotesPane.h"

#include "ui/common/PaneListView.h"
#include "ui/common/PaneNavigator.h"
#include "ui/common/RowPainting.h"
#include "ui/notes/NotesPaneModel.h"
#include "widgets/PaneHeader.h"
#include "widgets/ViewStyle.h"

#include <QLineEdit>
#include <QPainter>
#include <QStyledItemDelegate>

namespace ringlore {

namespace {

// Vertical padding at the top and bottom of each row.
constexpr int kPadding = 2;
constexpr int kSpacing = 10;
// Horizontal inset on both sides of a row.
constexpr int kInset = 8;
// Width of the symbol column.
constexpr int kSymbolFrame = 22;
constexpr int kTitleLines = 2;

// The channel's symbol, the title in up to two lines, and the person and time line.
class NoteRowDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        // Padding on both sides, 6, then the text. A one-line title 16 high with a caption 14 high
        // gives 2*2 + 6 + (16 + 2 + 14) = 42.
        return {200, 2 * kPadding + 6 + textHeight(option, index)};
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override
    {
        RowPainting::background(*painter, option);
        // The content box inside the inset and the padding.
        const QRect row = option.rect.adjusted(kInset, kPadding, -kInset, -kPadding);
        RowPainting::symbol(*painter, QRect(row.left(), row.top(), kSymbolFrame, row.height()),
                            index.data(NotesPaneModel::symbolRole).toString(),
                            index.data(NotesPaneModel::tintRole).value<QColor>(), 16);
        const int left = row.left() + kSymbolFrame + kSpacing;
        const int width = row.right() - left;
        const int height = textHeight(option, index);
        // Centres the text block vertically in the row, then moves it one pixel down.
        const int top = row.center().y() - height / 2 + 1;
        const QString title = index.data().toString();
        RowPainting::wrapped(*painter, QPoint(left, top), width, title, option.font,
                             RowPainting::primaryText(option), kTitleLines);
        // The caption sits 2 pixels below the title lines actually painted, matching the 2 in
        // textHeight.
        const int titleHeight = RowPainting::wrappedHeight(title, option.font, width, kTitleLines);
        RowPainting::line(
            *painter,
            QRect(left, top + titleHeight + 2, width, QFontMetrics(ViewStyle::caption()).height()),
            index.data(NotesPaneModel::detailRole).toString(), ViewStyle::caption(),
            ViewStyle::textColor(ViewStyle::TextRole::secondary, option.palette));
    }

private:
    static int textWidth(const QStyleOptionViewItem& option)
    {
        // Measures against the viewport when the row belongs to a view, so wrapping follows the
        // list's current width.
        const auto* view = qobject_cast<const QAbstractItemView*>(option.widget);
        const int width = view ? view->viewport()->width() : option.rect.width();
        // Never below 80. A viewport 400 wide gives 400 - 16 - 22 - 10 = 352.
        return std::max(80, width - 2 * kInset - kSymbolFrame - kSpacing);
    }

    static int textHeight(const QStyleOptionViewItem& option, const QModelIndex& index)
    {
        return RowPainting::wrappedHeight(index.data().toString(), option.font, textWidth(option),
                                          kTitleLines) +
               2 + QFontMetrics(ViewStyle::caption()).height();
    }
};

} // namespace

NotesPane::NotesPane(CloudStore& store, PaneNavigator& navigator, QWidget* parent)
    : RecordPane(NotesPaneModel::title(), parent, NotesPaneModel::searchPrompt()),
      m_model(new NotesPaneModel(store, this))
{
    list()->setModel(m_model);
    list()->setItemDelegate(new NoteRowDelegate(list()));
    // Adjust lays items out again on resize, so row heights, which depend on width, are
    // recomputed.
    list()->setResizeMode(QListView::Adjust);
    // Batched lays items out a batch at a time, which keeps long lists responsive.
    list()->setLayoutMode(QListView::Batched);
    // Each edit of the search text refilters the model.
    connect(searchField(), &QLineEdit::textChanged, m_model, &NotesPaneModel::setQuery);
    connect(list(), &PaneListView::opened, this, [this, &navigator](const QModelIndex& index) {
        // The model maps the view row to the store's interaction at that position.
        navigator.showNote(m_model->interaction(index.row()));
    });
    connect(m_model, &NotesPaneModel::changed, this, &NotesPane::render);
    render();
}

void NotesPane::render()
{
    header()->setSubtitle(m_model->subtitle());
    showOverlay(m_model->overlay());
}

} // namespace ringlore
