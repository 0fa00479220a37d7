/*
 * Builds a calls pane as a header over a stack that shows either the call list, with the contacts
 * banner above it, or a placeholder. render switches between them whenever the model emits
 * changed. CallRowDelegate paints the day headers and call rows from the model's entries, laying
 * out each call from right to left: note button, time, status, then title and detail in the width
 * left over. Clicks on the note button, the context menu and the model's target signals all route
 * through the model. The pane answers them by opening at most one call sheet and one note sheet
 * through the navigator.
 */
#include "ui/call_list/CallsPane.h"

#include "records/MacContacts.h"
#include "records/StoredDate.h"
#include "ui/call_list/CallsPaneModel.h"
#include "ui/common/PaneListView.h"
#include "ui/common/PaneNavigator.h"
#include "ui/common/RowPainting.h"
#include "ui/settings/FullDiskAccess.h"
#include "widgets/Colors.h"
#include "widgets/ContentUnavailableView.h"
#include "widgets/PaneHeader.h"
#include "widgets/SymbolIcons.h"
#include "widgets/ViewStyle.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QHelpEvent>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <QToolTip>
#include <QVBoxLayout>

namespace ringlore {

namespace {

// Row geometry shared by painting, sizing and hit testing. noteButtonRect must agree with
// paintCall, because helpEvent and the list's button click use it to locate the note button.
constexpr int kInset = 8;
constexpr int kPadding = 3;
constexpr int kSpacing = 12;
constexpr int kIconFrame = 22;
constexpr int kNoteFrame = 22;

// Maps a row tone to a color. Primary comes from RowPainting::primaryText for the item's option;
// the other tones come from ViewStyle text roles of the option's palette.
QColor colorOf(CallRowView::Tone tone, const QStyleOptionViewItem& option)
{
    switch (tone) {
    case CallRowView::Tone::primary:
        return RowPainting::primaryText(option);
    case CallRowView::Tone::secondary:
        return ViewStyle::textColor(ViewStyle::TextRole::secondary, option.palette);
    case CallRowView::Tone::accent:
        return ViewStyle::textColor(ViewStyle::TextRole::accent, option.palette);
    case CallRowView::Tone::green:
        return ViewStyle::textColor(ViewStyle::TextRole::success, option.palette);
    case CallRowView::Tone::red:
        return ViewStyle::textColor(ViewStyle::TextRole::error, option.palette);
    }
    // Reached only if the tone holds a value outside the enum; it returns an invalid QColor.
    return {};
}

// Wide enough for the longest time of day in the user's locale and the given font.
int timeFrameWidth(const QFont& font)
{
    const QDateTime evening(QDate(2001, 1, 1), QTime(22, 58), Qt::LocalTime);
    // Measured through formatTime rather than fixed, so the column fits the locale's time format;
    // 2 pixels are added to the measured width.
    return QFontMetrics(font).horizontalAdvance(formatTime(evening)) + 2;
}

QRect contentRect(const QRect& rowRect)
{
    // Insets the row by kInset left and right and by kPadding top and bottom. For a row rect
    // running from x 0 to 399, the content spans 8 to 391.
    return rowRect.adjusted(kInset, kPadding, -kInset, -kPadding);
}

QRect noteButtonRect(const QRect& rowRect)
{
    const QRect row = contentRect(rowRect);
    // Anchored to the content's right edge and centered vertically. With a content right edge of
    // 391, the button spans x 370 to 391, which is 22 pixels.
    return {row.right() - kNoteFrame + 1, row.center().y() - kNoteFrame / 2, kNoteFrame,
            kNoteFrame};
}

// Day headers and call rows.
class CallRowDelegate : public QStyledItemDelegate {
public:
    CallRowDelegate(const CallsPaneModel& model, QObject* parent)
        : QStyledItemDelegate(parent), m_model(model)
    {
    }

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        // A day row is the headline height plus 16. A call row stacks the padding, the title line
        // and the caption line; for example, a 16-pixel font and a 13-pixel caption give 6 + 4 +
        // 16 + 2 + 13 = 41.
        if (entry(index).kind == CallsPaneModel::Entry::Kind::day)
            return {200, QFontMetrics(ViewStyle::headline()).height() + 16};
        return {200, 2 * kPadding + 4 + QFontMetrics(option.font).height() + 2 +
                         QFontMetrics(ViewStyle::caption()).height()};
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override
    {
        const CallsPaneModel::Entry& item = entry(index);
        if (item.kind == CallsPaneModel::Entry::Kind::day) {
            // Day headers get no row background; their text sits at the bottom of a rect inset 8
            // from the top and 4 from the bottom.
            const QRect header = option.rect.adjusted(kInset, 8, -kInset, -4);
            RowPainting::line(*painter, header, item.text, ViewStyle::headline(),
                              ViewStyle::textColor(ViewStyle::TextRole::secondary, option.palette),
                              Qt::AlignLeft | Qt::AlignBottom);
            return;
        }
        RowPainting::background(*painter, option);
        paintCall(*painter, option, item.call);
    }

    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override
    {
        const CallsPaneModel::Entry& item = entry(index);
        // A tooltip shows only over a call row's note button. Any other help event hides the
        // tooltip and is still reported as handled.
        if (event->type() == QEvent::ToolTip && item.kind == CallsPaneModel::Entry::Kind::call &&
            noteButtonRect(option.rect).contains(event->pos())) {
            QToolTip::showText(event->globalPos(), item.call.noteHelp(), view);
            return true;
        }
        QToolTip::hideText();
        return true;
    }

private:
    const CallsPaneModel::Entry& entry(const QModelIndex& index) const
    {
        // Indexes the model's entries directly; view rows match entries one to one because
        // rowCount is the size of the entries.
        return m_model.entries()[std::size_t(index.row())];
    }

    void paintCall(QPainter& painter, const QStyleOptionViewItem& option,
                   const CallRowView& call) const
    {
        const QRect row = contentRect(option.rect);
        const CallRowView::Symbol direction = call.directionIcon();
        RowPainting::symbol(painter, QRect(row.left(), row.top(), kIconFrame, row.height()),
                            direction.name, colorOf(direction.tone, option), 16);

        const QRect note = noteButtonRect(option.rect);
        const CallRowView::Symbol noteIcon = call.noteIcon();
        RowPainting::symbol(painter, note, noteIcon.name, colorOf(noteIcon.tone, option), 16);

        const QFont caption = ViewStyle::caption();
        // One width for every row, taken from the locale's format, so the times line up in a
        // column.
        const int timeWidth = timeFrameWidth(caption);
        const QRect time(note.left() - kSpacing - timeWidth, row.top(), timeWidth, row.height());
        RowPainting::line(painter, time, call.time(m_model.calendar().zone), caption,
                          colorOf(CallRowView::Tone::secondary, option),
                          Qt::AlignRight | Qt::AlignVCenter);

        // right is the running right edge of the text area; it moves left past each element that
        // has been painted.
        int right = time.left() - kSpacing;
        if (const std::optional<CallRowView::Text> status = call.status()) {
            QFont font = caption;
            if (status->emphasised)
                font.setWeight(QFont::Medium);
            // Weighted the same way as the painted font, so emphasised "Missed" is measured at
            // medium weight and is not clipped.
            const int width = QFontMetrics(font).horizontalAdvance(status->text) + 2;
            RowPainting::line(painter, QRect(right - width, row.top(), width, row.height()),
                              status->text, font, colorOf(status->tone, option),
                              Qt::AlignRight | Qt::AlignVCenter);
            right -= width + kSpacing;
        }

        const int left = row.left() + kIconFrame + kSpacing;
        QFont titleFont = option.font;
        const CallRowView::Text title = call.title();
        if (title.emphasised)
            titleFont.setWeight(QFont::DemiBold);
        const int titleHeight = QFontMetrics(titleFont).height();
        const int textHeight = titleHeight + 2 + QFontMetrics(caption).height();
        // Centers the two-line block on the row, one pixel lower. Title and detail share the width
        // from just past the icon up to right.
        const int top = row.center().y() - textHeight / 2 + 1;
        RowPainting::line(painter, QRect(left, top, right - left, titleHeight), title.text,
                          titleFont, colorOf(title.tone, option));
        const CallRowView::Text detail = call.detail();
        RowPainting::line(
            painter,
            QRect(left, top + titleHeight + 2, right - left, QFontMetrics(caption).height()),
            detail.text, caption, colorOf(detail.tone, option));
    }

    const CallsPaneModel& m_model;
};

// The banner the pane shows when contacts access is denied; its button opens the system privacy
// settings through MacContacts.
QWidget* contactsBanner(MacContacts& contacts, QWidget* parent)
{
    auto* banner = new QWidget(parent);
    auto* icon = new QLabel(banner);
    icon->setPixmap(Symbols::tinted(QStringLiteral("person.crop.circle.badge.exclamationmark"),
                                    NamedColor::orange(), 18, banner->devicePixelRatioF()));
    QLabel* text = ViewStyle::plainLabel(CallsPaneModel::bannerText(), banner);
    text->setFont(ViewStyle::callout());
    text->setWordWrap(true);
    auto* open = new QPushButton(QStringLiteral("Open Settings"), banner);
    QObject::connect(open, &QPushButton::clicked, &contacts, &MacContacts::openPrivacySettings);
    auto* row = new QHBoxLayout(banner);
    row->setContentsMargins(kInset + 12, 6, kInset + 12, 6);
    row->setSpacing(10);
    row->addWidget(icon, 0, Qt::AlignVCenter);
    row->addWidget(text, 1, Qt::AlignVCenter);
    row->addWidget(open, 0, Qt::AlignVCenter);
    return banner;
}

} // namespace

CallsPane::CallsPane(SidebarItem item, CloudStore& store, MacContacts& contacts,
                     PaneNavigator& navigator, QWidget* parent)
    : QWidget(parent), m_model(new CallsPaneModel(item, store, contacts, this)),
      m_navigator(navigator), m_header(new PaneHeader(m_model->title(), this)),
      m_body(new QStackedWidget(this)), m_placeholder(new ContentUnavailableView(this))
{
    // The stack holds the list page first and the placeholder second; render chooses between them
    // by widget, not by index.
    m_body->addWidget(buildList(contacts));
    m_body->addWidget(m_placeholder);
    // The placeholder's button opens the Full Disk Access settings; render shows it only in the
    // unavailable state.
    connect(m_placeholder->button(), &QPushButton::clicked, this,
            [this] { FullDiskAccess::openSettings(this); });
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_header);
    layout->addWidget(m_body, 1);

    connect(m_model, &CallsPaneModel::changed, this, &CallsPane::render);
    connect(m_model, &CallsPaneModel::callTargetChanged, this, &CallsPane::openCallEditor);
    connect(m_model, &CallsPaneModel::noteTargetChanged, this, &CallsPane::openNoteEditor);
    // Rendered once here, so the pane shows the model's first state before any change arrives.
    render();
}

QWidget* CallsPane::buildList(MacContacts& contacts)
{
    m_listPage = new QWidget(this);
    m_banner = contactsBanner(contacts, m_listPage);
    m_list = new PaneListView(m_model->title(), m_listPage);
    m_list->setModel(m_model);
    m_list->setItemDelegate(new CallRowDelegate(*m_model, m_list));
    // Returns true only for clicks inside the note button, which the model turns into opening the
    // call editor; every other click returns false.
    m_list->setButtonClick([this](const QModelIndex& index, const QRect& row, const QPoint& at) {
        if (!noteButtonRect(row).contains(at))
            return false;
        m_model->noteButton(index.row());
        return true;
    });
    connect(m_list, &PaneListView::opened, this, [this](const QModelIndex& index) {
        const CallsPaneModel::Entry& entry = m_model->entries()[std::size_t(index.row())];
        // Day headers carry an empty row view, so opening one does nothing. A call opens its
        // person only when one was resolved.
        if (entry.call.person)
            m_navigator.showPerson(*entry.call.person);
    });
    connect(m_list, &PaneListView::menuRequested, this, &CallsPane::showMenu);
    auto* layout = new QVBoxLayout(m_listPage);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_banner);
    layout->addWidget(m_list, 1);
    return m_listPage;
}

void CallsPane::showMenu(const QModelIndex& index, const QPoint& globalPos)
{
    const CallsPaneModel::Entry& entry = m_model->entries()[std::size_t(index.row())];
    if (entry.kind != CallsPaneModel::Entry::Kind::call)
        return;
    // The list may be rebuilt while the menu is open: its entries act on this call.
    const CallRowView call = entry.call;
    QMenu menu(this);
    for (const CallsPaneModel::MenuEntry& item : CallsPaneModel::menu(call)) {
        const CallsPaneModel::Action action = item.action;
        QString text = item.text; // a name may hold "&", which menus read as a shortcut mark
        // Each & is doubled so it shows as written; for example, "A & B" becomes "A && B".
        menu.addAction(text.replace(QLatin1Char('&'), QStringLiteral("&&")), this,
                       [this, call, action] { m_model->trigger(call, action); });
    }
    menu.exec(globalPos);
}

void CallsPane::openCallEditor()
{
    const std::optional<RawCallRow> call = m_model->callTarget();
    // No target, or a sheet already open, means nothing to do, so at most one call sheet exists at
    // a time. The QPointer clears itself once the sheet is destroyed.
    if (!call || m_callSheet)
        return;
    m_callSheet = m_navigator.callEditor(*call, m_model->callSuggestion(), this);
    // When the navigator returns no sheet, the target is cleared at once, just as a closed sheet
    // would clear it.
    if (!m_callSheet) {
        m_model->callEditorClosed();
        return;
    }
    // Closing the sheet clears the model's target, so the next trigger is a fresh change.
    connect(m_callSheet, &QDialog::finished, m_model, &CallsPaneModel::callEditorClosed);
    m_callSheet->open();
}

void CallsPane::openNoteEditor()
{
    const std::optional<CloudPerson> person = m_model->noteTarget();
    // The note sheet follows the same single-sheet rule as the call sheet, keyed on the model's
    // note target.
    if (!person || m_noteSheet)
        return;
    m_noteSheet = m_navigator.noteEditor(*person, this);
    if (!m_noteSheet) {
        m_model->noteEditorClosed();
        return;
    }
    connect(m_noteSheet, &QDialog::finished, m_model, &CallsPaneModel::noteEditorClosed);
    m_noteSheet->open();
}

void CallsPane::render()
{
    m_header->setSubtitle(m_model->subtitle());
    // In the list state only the banner's visibility changes; the list itself follows the model
    // through its reset.
    if (m_model->state() == CallsPaneModel::State::list) {
        m_banner->setVisible(m_model->showsBanner());
        m_body->setCurrentWidget(m_listPage);
        return;
    }
    const bool unavailable = m_model->state() == CallsPaneModel::State::unavailable;
    m_placeholder->setContent(m_model->placeholder());
    m_placeholder->button()->setText(FullDiskAccess::openSettingsLabel());
    // Shown only in the unavailable state; an empty list has no button.
    m_placeholder->button()->setVisible(unavailable);
    m_body->setCurrentWidget(m_placeholder);
}

} // namespace ringlore
