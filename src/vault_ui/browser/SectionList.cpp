/*
 * Builds the scrolling list for one vault section from the store's current items and rebuilds it
 * whenever the store reports a change to that section. For audio, it also rebuilds when the
 * player's playing clip changes. Each item becomes a row widget made by a per-section helper. Row
 * clicks and context-menu actions call into VaultBrowser, which opens editors or starts store
 * operations. The list reflects those operations only once the store emits its change signal and
 * rebuild() swaps in a fresh content widget.
 */
#include "vault_ui/browser/SectionList.h"

#include "vault/VaultAudioPlayer.h"
#include "vault/VaultStore.h"
#include "vault_ui/browser/SectionRows.h"
#include "vault_ui/browser/VaultBrowser.h"
#include "widgets/SymbolIcons.h"
#include "widgets/ViewStyle.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace ringlore::vaultui {

namespace {

// Padding around each row's content: 16 px at the sides and 8 px above and below.
constexpr int rowMarginH = 16;
constexpr int rowMarginV = 8;

// A list row that takes a click on its whole rectangle.
class RowButton : public QAbstractButton {
public:
    // A row with no label of its own; its children (made click-through by rowText) draw the
    // content, and the accessible name gives screen readers the text.
    explicit RowButton(const QString& accessibleName)
    {
        setAccessibleName(accessibleName);
        setFocusPolicy(Qt::StrongFocus);
        // Without WA_Hover, entering or leaving the row would not repaint it, so the hover shade
        // would not come and go.
        setAttribute(Qt::WA_Hover);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    }

protected:
    // Draws only a translucent highlight: nothing while idle, alpha 28 for hover or focus, and
    // alpha 60 while pressed.
    void paintEvent(QPaintEvent*) override
    {
        if (!underMouse() && !isDown() && !hasFocus())
            return;
        QPainter painter(this);
        QColor shade = palette().color(QPalette::Highlight);
        shade.setAlpha(isDown() ? 60 : 28);
        painter.fillRect(rect(), shade);
    }
};

// Text of a row, plain, wrapped and cut after maxLines lines; mouse clicks go to the row.
QLabel* rowText(const QString& text, int maxLines, const QFont& font = QFont())
{
    // A maxLines of 0 or less leaves the height unbounded; otherwise the cap is lines times the
    // font's line spacing, e.g. 3 lines at a spacing of 17 px gives 51 px.
    QLabel* label = ViewStyle::plainLabel(text);
    label->setFont(font);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // Passes clicks through to the RowButton underneath, so a click anywhere on the text still
    // activates the row.
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    if (maxLines > 0)
        label->setMaximumHeight(maxLines * QFontMetrics(font).lineSpacing());
    return label;
}

// Installs itself as the row's layout; callers add content to the returned layout.
QHBoxLayout* rowLayout(QWidget* row)
{
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(rowMarginH, rowMarginV, rowMarginH, rowMarginV);
    layout->setSpacing(8);
    return layout;
}

// "Delete" in the row's context menu removes the item at once, without a question.
void offerDelete(QWidget* row, VaultBrowser& browser, VaultSection section, const QString& id)
{
    // Delete is offered by note, contact and promise rows; draft and audio rows never call this.
    row->setContextMenuPolicy(Qt::CustomContextMenu);
    QObject::connect(row, &QWidget::customContextMenuRequested, row,
                     [row, &browser, section, id](const QPoint& at) {
                         // The menu is parented to the window, not the row, so a rebuild that
                         // deletes the row does not take an open menu with it; WA_DeleteOnClose
                         // frees it once it closes.
                         auto* menu = new QMenu(row->window());
                         menu->setAttribute(Qt::WA_DeleteOnClose);
                         QAction* remove = menu->addAction(QStringLiteral("Delete"));
                         // Captures the section and id by value with the browser as context, so
                         // the action needs nothing from the row once the menu is shown.
                         QObject::connect(
                             remove, &QAction::triggered, &browser,
                             [&browser, section, id] { browser.deleteItem(section, id); });
                         menu->popup(row->mapToGlobal(at));
                     });
}

// A click opens the note editor on a copy of this note; labels cut off after three lines of text.
QWidget* noteRow(VaultBrowser& browser, const VaultNoteItem& note)
{
    const QString label = SectionRows::noteRowLabel(note);
    auto* row = new RowButton(label);
    rowLayout(row)->addWidget(rowText(label, 3), 1);
    QObject::connect(row, &QAbstractButton::clicked, &browser,
                     [&browser, note] { browser.editNote(note); });
    offerDelete(row, browser, VaultSection::notes, note.id);
    return row;
}

// A plain widget with no click handler: contacts can only be deleted from here. The phone line
// appears only when the contact has a phone.
QWidget* contactRow(VaultBrowser& browser, const VaultContactItem& contact)
{
    auto* row = new QWidget;
    row->setAccessibleName(contact.name);
    auto* lines = new QVBoxLayout;
    lines->setSpacing(2);
    lines->addWidget(rowText(contact.name, 0));
    if (!contact.phone.isEmpty()) {
        QLabel* phone = rowText(contact.phone, 0, ViewStyle::caption());
        ViewStyle::setTextRole(phone, ViewStyle::TextRole::secondary);
        lines->addWidget(phone);
    }
    rowLayout(row)->addLayout(lines, 1);
    offerDelete(row, browser, VaultSection::contacts, contact.id);
    return row;
}

// The checked state mirrors promise.done, but the click only asks the store to toggle. The row's
// look changes when promisesChanged rebuilds the list.
QWidget* promiseRow(VaultBrowser& browser, const VaultPromiseItem& promise)
{
    auto* row = new RowButton(promise.text);
    row->setCheckable(true);
    row->setChecked(promise.done);
    // Done promises get a success-tinted checkmark, struck-through text and secondary text; open
    // ones get a secondary-tinted circle.
    const QColor tint = ViewStyle::textColor(promise.done ? ViewStyle::TextRole::success
                                                          : ViewStyle::TextRole::secondary,
                                             row->palette());
    QLabel* icon = ViewStyle::plainLabel(QString());
    icon->setPixmap(
        Symbols::tinted(SectionRows::promiseSymbol(promise), tint, 18, row->devicePixelRatioF()));
    icon->setAttribute(Qt::WA_TransparentForMouseEvents);
    QFont font;
    font.setStrikeOut(promise.done);
    QLabel* text = rowText(promise.text, 0, font);
    if (promise.done)
        ViewStyle::setTextRole(text, ViewStyle::TextRole::secondary);
    QHBoxLayout* layout = rowLayout(row);
    layout->addWidget(icon, 0, Qt::AlignTop);
    layout->addWidget(text, 1);
    QObject::connect(row, &QAbstractButton::clicked, &browser,
                     [&browser, id = promise.id] { browser.togglePromise(id); });
    offerDelete(row, browser, VaultSection::promises, promise.id);
    return row;
}

// Drafts are read-only here: a summary of up to two lines, with no click and no delete.
QWidget* draftRow(const VaultDraftItem& draft)
{
    auto* row = new QWidget;
    row->setAccessibleName(draft.summary);
    rowLayout(row)->addWidget(rowText(draft.summary, 2), 1);
    return row;
}

QWidget* audioRow(VaultBrowser& browser, const VaultAudioItem& audio)
{
    auto* row = new QWidget;
    const QString title = SectionRows::audioTitle(audio);
    row->setAccessibleName(title);
    // The play button shows stop while this clip is the player's playing one. Its accessible name
    // follows the symbol, e.g. "Stop Voice memo" or "Play Voice memo".
    const QString symbol = SectionRows::playbackSymbol(audio, browser.player());
    QToolButton* play = ViewStyle::symbolButton(symbol, (symbol == QStringLiteral("stop.fill")
                                                             ? QStringLiteral("Stop ")
                                                             : QStringLiteral("Play ")) +
                                                            title);
    QObject::connect(play, &QToolButton::clicked, &browser,
                     [&browser, audio] { browser.togglePlayback(audio); });

    auto* info = new QVBoxLayout;
    info->setSpacing(2);
    info->addWidget(rowText(title, 0));
    // The size caption may be an empty string when the clip has no stored data.
    QLabel* size = rowText(SectionRows::audioSizeLine(audio), 0, ViewStyle::caption());
    ViewStyle::setTextRole(size, ViewStyle::TextRole::secondary);
    info->addWidget(size);
    QHBoxLayout* layout = rowLayout(row);
    layout->addWidget(play);
    layout->addLayout(info, 1);
    return row;
}

// Drafts and audio get an empty name; hasAddBar keeps them from having an add bar at all.
QString addButtonName(VaultSection section)
{
    switch (section) {
    case VaultSection::notes:
        return QStringLiteral("Add note");
    case VaultSection::contacts:
        return QStringLiteral("Add contact");
    case VaultSection::promises:
        return QStringLiteral("Add promise");
    case VaultSection::drafts:
    case VaultSection::audio:
        break;
    }
    return {};
}

// Every item, including the last, is followed by a separator line.
template <typename Item, typename MakeRow>
void addRows(QVBoxLayout* rows, const std::vector<Item>& items, MakeRow makeRow)
{
    for (const Item& item : items) {
        rows->addWidget(makeRow(item));
        rows->addWidget(ViewStyle::separatorLine());
    }
}

} // namespace

SectionList::SectionList(VaultBrowser& browser, VaultSection section, QWidget* parent)
    : QWidget(parent), m_browser(browser), m_section(section)
{
    // The add bar goes in first, so every content widget that rebuild() appends lands below it.
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    if (SectionRows::hasAddBar(section))
        layout->addWidget(addBar());

    // Each section listens only to its own change signal, so edits in other sections do not
    // rebuild this list.
    VaultStore& store = browser.store();
    switch (section) {
    case VaultSection::notes:
        connect(&store, &VaultStore::notesChanged, this, &SectionList::rebuild);
        break;
    case VaultSection::contacts:
        connect(&store, &VaultStore::contactsChanged, this, &SectionList::rebuild);
        break;
    case VaultSection::promises:
        connect(&store, &VaultStore::promisesChanged, this, &SectionList::rebuild);
        break;
    case VaultSection::drafts:
        connect(&store, &VaultStore::draftsChanged, this, &SectionList::rebuild);
        break;
    case VaultSection::audio:
        connect(&store, &VaultStore::audiosChanged, this, &SectionList::rebuild);
        // Playback start and stop change only the play/stop symbols, which are fixed when a row is
        // built; a rebuild is the only way to update them.
        connect(&browser.player(), &VaultAudioPlayer::playingIdChanged, this,
                &SectionList::rebuild);
        break;
    }
    // m_content is still null here, so this first call only adds content.
    rebuild();
}

QWidget* SectionList::addBar()
{
    auto* bar = new QWidget(this);
    QToolButton* add =
        ViewStyle::symbolButton(QStringLiteral("plus"), addButtonName(m_section), bar);
    auto* layout = new QHBoxLayout(bar);
    layout->setContentsMargins(12, 6, 12, 6);
    layout->addStretch();
    layout->addWidget(add);
    // The add buttons only present an editor sheet through the browser; the store changes later,
    // when the editor saves.
    connect(add, &QToolButton::clicked, this, [this] {
        switch (m_section) {
        case VaultSection::notes:
            m_browser.addNote();
            break;
        case VaultSection::contacts:
            m_browser.addContact();
            break;
        case VaultSection::promises:
            m_browser.addPromise();
            break;
        case VaultSection::drafts:
        case VaultSection::audio:
            break;
        }
    });
    return bar;
}

// Decides between the list and the placeholder; 0 is also returned for a value outside the switch.
int SectionList::itemCount() const
{
    const VaultStore& store = m_browser.store();
    switch (m_section) {
    case VaultSection::notes:
        return int(store.notes().size());
    case VaultSection::contacts:
        return int(store.contacts().size());
    case VaultSection::promises:
        return int(store.promises().size());
    case VaultSection::drafts:
        return int(store.drafts().size());
    case VaultSection::audio:
        return int(store.audios().size());
    }
    return 0;
}

void SectionList::rebuild()
{
    // A row may be the sender of the action that changed the list.
    if (m_content) {
        // Hiding takes the old content off screen at once. The widget itself is deleted later,
        // from the event loop, after the signal that caused the rebuild has returned.
        m_content->hide();
        m_content->deleteLater();
    }
    m_content = itemCount() > 0 ? list() : placeholder();
    layout()->addWidget(m_content);
}

QWidget* SectionList::placeholder()
{
    QLabel* label = ViewStyle::plainLabel(SectionRows::placeholderText(m_section), this);
    label->setAlignment(Qt::AlignCenter);
    label->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    ViewStyle::setTextRole(label, ViewStyle::TextRole::secondary);
    return label;
}

QWidget* SectionList::list()
{
    auto* scroll = new QScrollArea(this);
    // Keeps the inner content as wide as the viewport, so rows wrap their text instead of
    // scrolling sideways.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setFocusPolicy(Qt::NoFocus); // Tab goes to the rows, which it scrolls to
    scroll->setAccessibleName(rawValue(m_section));
    auto* content = new QWidget;
    auto* rows = new QVBoxLayout(content);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);

    VaultBrowser& browser = m_browser;
    const VaultStore& store = browser.store();
    switch (m_section) {
    case VaultSection::notes:
        addRows(rows, store.notes(), [&](const auto& item) { return noteRow(browser, item); });
        break;
    case VaultSection::contacts:
        addRows(rows, store.contacts(),
                [&](const auto& item) { return contactRow(browser, item); });
        break;
    case VaultSection::promises:
        addRows(rows, store.promises(),
                [&](const auto& item) { return promiseRow(browser, item); });
        break;
    case VaultSection::drafts:
        addRows(rows, store.drafts(), [](const auto& item) { return draftRow(item); });
        break;
    case VaultSection::audio:
        addRows(rows, store.audios(), [&](const auto& item) { return audioRow(browser, item); });
        break;
    }
    // The stretch after the last row keeps a short list at the top instead of spread over the
    // height.
    rows->addStretch();
    scroll->setWidget(content);
    return scroll;
}

} // namespace ringlore::vaultui
