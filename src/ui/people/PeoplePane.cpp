/*
 * Shows the store's people, or only the favourites, as a list under a search field, with each row
 * drawn by a custom delegate. The constructor makes a PeoplePaneModel owned by the pane and sends
 * each edit of the search field to the model's query. Opening a row asks the navigator to show
 * that row's person. Each changed signal from the model calls render, which refreshes the header
 * count and the overlay. render also runs once at construction, so the first state shows before
 * any signal arrives.
 */
#include "ui/people/PeoplePane.h"

#include "ui/common/PaneListView.h"
#include "ui/common/PaneNavigator.h"
#include "ui/common/RowPainting.h"
#include "ui/common/SidebarItem.h"
#include "ui/people/PeoplePaneModel.h"
#include "widgets/Colors.h"
#include "widgets/InitialsBadge.h"
#include "widgets/PaneHeader.h"
#include "widgets/ViewStyle.h"

#include <QLineEdit>
#include <QPainter>
#include <QStyledItemDelegate>

namespace ringlore {

namespace {

// kPadding is the vertical space above and below a row's content, kSpacing the gap between badge,
// text and star, and kInset the horizontal inset from the row's edges.
constexpr int kPadding = 2;
constexpr int kSpacing = 10;
constexpr int kInset = 8;

// Badge, name over subtitle, and a star for favourites.
class PersonRowDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // The height ignores the index and always leaves room for the caption line, so every row is
    // the same height, which setUniformItemSizes relies on. For a 16px name font and a 13px
    // caption, text is 31 and the row is 2+2 padding, plus the larger of badge and 31, plus 4.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const override
    {
        const int text =
            QFontMetrics(option.font).height() + 2 + QFontMetrics(ViewStyle::caption()).height();
        return {200, 2 * kPadding + std::max(InitialsBadge::diameter(false), text) + 4};
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override
    {
        RowPainting::background(*painter, option);
        const QRect row = option.rect.adjusted(kInset, kPadding, -kInset, -kPadding);
        const int badge = InitialsBadge::diameter(false);
        // The badge is centred vertically on the row and nudged down by one pixel to match the
        // text's centring below.
        InitialsBadge::paint(*painter, QPoint(row.left(), row.center().y() - badge / 2 + 1),
                             index.data(PeoplePaneModel::initialsRole).toString(), false);

        // Text runs up to right. With a favourite, a 16px star takes the far right and the text
        // stops kSpacing before the star.
        int right = row.right();
        if (index.data(PeoplePaneModel::favoriteRole).toBool()) {
            const QRect star(right - 16, row.top(), 16, row.height());
            RowPainting::symbol(*painter, star, QStringLiteral("star.fill"), NamedColor::yellow(),
                                12);
            right = star.left() - kSpacing;
        }
        const int left = row.left() + badge + kSpacing;
        const QString subtitle = index.data(PeoplePaneModel::subtitleRole).toString();
        const QFontMetrics name(option.font);
        const QFontMetrics caption(ViewStyle::caption());
        // The caption line counts only when there is a subtitle, so a name without one is centred
        // on its own rather than sitting at the top.
        const int textHeight = name.height() + (subtitle.isEmpty() ? 0 : 2 + caption.height());
        const int top = row.center().y() - textHeight / 2 + 1;
        RowPainting::line(*painter, QRect(left, top, right - left, name.height()),
                          index.data().toString(), option.font, RowPainting::primaryText(option));
        if (!subtitle.isEmpty())
            RowPainting::line(*painter,
                              QRect(left, top + name.height() + 2, right - left, caption.height()),
                              subtitle, ViewStyle::caption(),
                              ViewStyle::textColor(ViewStyle::TextRole::secondary, option.palette));
    }
};

} // namespace

PeoplePane::PeoplePane(CloudStore& store, bool favoritesOnly, PaneNavigator& navigator,
                       QWidget* parent)
    : RecordPane(favoritesOnly ? QStringLiteral("Favorites") : QStringLiteral("People"), parent,
                 PeoplePaneModel::searchPrompt()),
      m_model(new PeoplePaneModel(store, favoritesOnly, this))
{
    list()->setModel(m_model);
    // The delegate is parented to the list, so it is deleted together with the list.
    list()->setItemDelegate(new PersonRowDelegate(list()));
    list()->setUniformItemSizes(true);
    connect(searchField(), &QLineEdit::textChanged, m_model, &PeoplePaneModel::setQuery);
    // The navigator is captured by reference, so it must outlive this pane. The row is looked up
    // among the model's current rows when the row is opened.
    connect(list(), &PaneListView::opened, this, [this, &navigator](const QModelIndex& index) {
        navigator.showPerson(m_model->person(index.row()));
    });
    // changed comes after each refilter and on each change of the store's loading state, so both
    // the count and the overlay follow.
    connect(m_model, &PeoplePaneModel::changed, this, &PeoplePane::render);
    render();
}

void PeoplePane::render()
{
    header()->setSubtitle(m_model->subtitle());
    showOverlay(m_model->overlay());
}

} // namespace ringlore
