/*
 * Lists the store's interactions for the Notes pane, optionally narrowed by a search query, and
 * gives each row its title, caption, channel symbol and tint. Rows are positions in the store's
 * interaction list, not copies, and interaction(row) reads the store's record at that position.
 * Search goes through a SearchIndex of folded summary, source note and person name; it is built on
 * the first search and dropped whenever interactions or people change. Each refilter also clears a
 * per-row caption cache and fixes the time that relative times are measured from.
 */
#include "ui/notes/NotesPaneModel.h"

#include "records/CloudStore.h"
#include "records/StoredDate.h"
#include "ui/common/PersonNames.h"
#include "ui/common/SearchQuery.h"
#include "ui/common/SidebarItem.h"
#include "ui/notes/NoteDetailContent.h"
#include "widgets/Colors.h"

#include <numeric>

namespace ringlore {

namespace {

// How one channel value is drawn: a symbol name and a function that returns its colour.
struct ChannelLook {
    const char* channel;
    const char* symbol;
    QColor (*color)();
};

// Wraps accentBlue so it fits the colour function field.
QColor accent()
{
    return accentBlue();
}

const ChannelLook& lookOf(const QString& channel)
{
    static const ChannelLook looks[] = {
        {"phone", "phone", NamedColor::green},   {"inPerson", "person.2", accent},
        {"video", "video", NamedColor::gray},    {"email", "envelope", NamedColor::orange},
        {"text", "message", NamedColor::gray},   {"linkedin", "link", NamedColor::gray},
        {"event", "calendar", NamedColor::gray},
    };
    // The look for any channel not listed, "other" and empty included.
    static const ChannelLook other{"", "note.text", NamedColor::gray};
    // Exact, case-sensitive match over the seven listed channels.
    for (const ChannelLook& look : looks) {
        if (channel == QLatin1String(look.channel))
            return look;
    }
    return other;
}

} // namespace

// The interactions' texts as the search compares them, folded once per list and locale.
class NotesPaneModel::SearchIndex {
public:
    // Folds each interaction's three texts once into shared storage and keeps their spans. There
    // is one Note per interaction, in list order, so the positions from matching are store
    // positions.
    SearchIndex(const std::vector<CloudInteraction>& all, const PersonNames& names,
                const QLocale& locale)
        : m_texts(locale)
    {
        m_notes.reserve(all.size());
        for (const CloudInteraction& interaction : all)
            m_notes.push_back({m_texts.addFolded(interaction.summary),
                               m_texts.addFolded(interaction.sourceNote),
                               m_texts.addFolded(names.name(interaction.personId))});
    }

    // Folding depends on the locale, so an index made under another locale must be rebuilt.
    bool madeFor(const QLocale& locale) const { return m_texts.madeFor(locale); }

    // The positions of the interactions that match, in list order.
    std::vector<std::size_t> matching(const SearchQuery& query) const
    {
        std::vector<std::size_t> kept;
        for (std::size_t i = 0; i < m_notes.size(); ++i) {
            const Note& note = m_notes[i];
            // A match in any one of the three texts keeps the interaction.
            if (query.foundIn(m_texts[note.summary]) || query.foundIn(m_texts[note.sourceNote]) ||
                query.foundIn(m_texts[note.personName]))
                kept.push_back(i);
        }
        return kept;
    }

private:
    struct Note {
        SearchTexts::Span summary;
        SearchTexts::Span sourceNote;
        SearchTexts::Span personName;
    };

    SearchTexts m_texts;
    std::vector<Note> m_notes;
};

NotesPaneModel::NotesPaneModel(CloudStore& store, QObject* parent)
    : NotesPaneModel(
          store, [] { return QDateTime::currentDateTimeUtc(); }, parent)
{
}

NotesPaneModel::NotesPaneModel(CloudStore& store, Clock now, QObject* parent)
    : QAbstractListModel(parent), m_store(store), m_now(std::move(now))
{
    for (auto signal : {&CloudStore::interactionsChanged, &CloudStore::peopleChanged})
        connect(&store, signal, this, &NotesPaneModel::recordsChanged);
    connect(&store, &CloudStore::loadingChanged, this, &NotesPaneModel::changed);
    // Fills the rows at once, so the list shows before the store next publishes.
    refilter();
}

// Defined here, where SearchIndex is a complete type, as the unique_ptr member's deleter requires.
NotesPaneModel::~NotesPaneModel() = default;

// Runs the same search over a given list, building a fresh index under the current locale on each
// call.
std::vector<CloudInteraction> NotesPaneModel::filtered(const std::vector<CloudInteraction>& all,
                                                       const PersonNames& names,
                                                       const QString& query)
{
    const SearchQuery search(query);
    // An empty query, as SearchQuery judges it, keeps every interaction in order.
    if (search.isEmpty())
        return all;
    std::vector<CloudInteraction> kept;
    for (std::size_t row : SearchIndex(all, names, QLocale()).matching(search))
        kept.push_back(all[row]);
    return kept;
}

QString NotesPaneModel::rowTitle(const CloudInteraction& interaction)
{
    // Takes the first non-empty of summary, source note, capitalized channel, then "Note". An
    // entry with no texts and channel "phone" is titled "Phone".
    if (!interaction.summary.isEmpty())
        return interaction.summary;
    if (!interaction.sourceNote.isEmpty())
        return interaction.sourceNote;
    if (!interaction.channel.isEmpty())
        return capitalizedWords(interaction.channel);
    return QStringLiteral("Note");
}

QString NotesPaneModel::channelSymbol(const QString& channel)
{
    return QString::fromLatin1(lookOf(channel).symbol);
}

QColor NotesPaneModel::channelColor(const QString& channel)
{
    return lookOf(channel).color();
}

QString NotesPaneModel::subtitle() const
{
    return QString::number(m_rows.size());
}

PaneOverlay NotesPaneModel::overlay() const
{
    const QString symbol = QStringLiteral("note.text");
    // With a query set, an empty list means no matches, not no notes.
    const ContentUnavailable message =
        m_query.isEmpty()
            ? ContentUnavailable{QStringLiteral("No notes yet"), symbol,
                                 QStringLiteral("Notes and calls you log on your iPhone appear "
                                                "here.")}
            : ContentUnavailable{QStringLiteral("No results"), symbol,
                                 QStringLiteral("Try another word.")};
    return PaneOverlay::over(!m_rows.empty(), m_store.loading(), message);
}

void NotesPaneModel::setQuery(const QString& query)
{
    // The index is kept, because only the query changed, not the texts it folds.
    m_query = query;
    refilter();
}

QString NotesPaneModel::detail(int row) const
{
    // Computed on first request and kept until refilter clears m_details. Relative times use
    // m_evaluatedAt rather than the clock, so repeated paints return the same text.
    std::optional<QString>& detail = m_details[std::size_t(row)];
    if (!detail) {
        const CloudInteraction& interaction = this->interaction(row);
        detail = m_store.personName(interaction.personId) + QStringLiteral(" · ") +
                 relativeTime(interaction.occurredAt, m_evaluatedAt);
    }
    return *detail;
}

const CloudInteraction& NotesPaneModel::interaction(int row) const
{
    // Valid only while the store's list matches the one m_rows was built from; recordsChanged
    // refilters when it changes.
    return m_store.interactions()[m_rows[std::size_t(row)]];
}

int NotesPaneModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant NotesPaneModel::data(const QModelIndex& index, int role) const
{
    // Rejects invalid indexes and child indexes before the position lookup.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const CloudInteraction& interaction = this->interaction(index.row());
    switch (role) {
    case Qt::DisplayRole:
        return rowTitle(interaction);
    case detailRole:
        return detail(index.row());
    case symbolRole:
        return channelSymbol(interaction.channel);
    case tintRole:
        return channelColor(interaction.channel);
    case Qt::AccessibleTextRole:
        return rowTitle(interaction) + QStringLiteral(", ") + detail(index.row());
    default:
        return {};
    }
}

void NotesPaneModel::recordsChanged()
{
    // Drops the index, since its folded texts and person names no longer match the store.
    m_index.reset();
    refilter();
}

void NotesPaneModel::refilter()
{
    // A full reset, because rows and cached captions are replaced together.
    beginResetModel();
    const SearchQuery search(m_query);
    if (search.isEmpty()) {
        // With no query, every position in store order; three interactions give rows 0, 1 and 2.
        m_rows.resize(m_store.interactions().size());
        std::iota(m_rows.begin(), m_rows.end(), std::size_t(0));
    } else {
        // Rebuilt when missing or when it was made for a locale other than the current default.
        if (!m_index || !m_index->madeFor(QLocale()))
            m_index = std::make_unique<SearchIndex>(m_store.interactions(),
                                                    PersonNames(m_store.people()), QLocale());
        m_rows = m_index->matching(search);
    }
    // One empty caption slot per new row, filled on demand by detail.
    m_details.assign(m_rows.size(), std::nullopt);
    // One moment for all of this filtering's relative times.
    m_evaluatedAt = m_now();
    endResetModel();
    // Emitted after the reset so the pane's subtitle and overlay read the new rows.
    emit changed();
}

} // namespace ringlore
