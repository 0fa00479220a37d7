/*
 * A list model of the store's interactions for the notes pane, filtered by a search over summary,
 * source note and person name. Any change to interactions or people, or a new query, calls
 * refilter. refilter resets the model, clears the cached detail strings and takes a fresh time
 * from the injected clock. Titles, symbols and tints come from static helpers. Each row's detail
 * text (person name and relative time) is built on first request and cached until the next
 * refilter. loadingChanged only emits changed, so the overlay can follow the store's loading
 * state.
 */
#include "ui/NotesPaneModel.h"

#include "records/CloudStore.h"
#include "records/StoredDate.h"
#include "ui/PersonNames.h"
#include "ui/SearchQuery.h"
#include "ui/SidebarItem.h"

namespace ringlore {

namespace {

// Pairs a channel name with its symbol name and a function returning its tint, so the colour is
// fetched at each call rather than stored.
struct ChannelLook {
    const char* channel;
    const char* symbol;
    QColor (*colour)();
};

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
    static const ChannelLook other{"", "note.text", NamedColor::gray};
    for (const ChannelLook& look : looks) {
        if (channel == QLatin1String(look.channel))
            return look;
    }
    return other;
}

// Each whitespace-separated word with its first character upper case and the rest lower.
QString capitalised(const QString& text)
{
    // Lowering everything first leaves only word starts upper case: "inPerson" becomes "Inperson"
    // and "LINKEDIN" becomes "Linkedin".
    QString out = text.toLower();
    bool wordStart = true;
    for (qsizetype i = 0; i < out.size(); ++i) {
        if (out[i].isSpace()) {
            wordStart = true;
        } else if (wordStart) {
            // A surrogate pair is upper-cased as a whole so characters outside the basic plane
            // convert correctly; a high surrogate in the last position is taken alone.
            const qsizetype length = out[i].isHighSurrogate() && i + 1 < out.size() ? 2 : 1;
            out.replace(i, length, out.mid(i, length).toUpper());
            wordStart = false;
        }
    }
    return out;
}

} // namespace

// Uses the current UTC time as the clock; the other constructor accepts any clock, and a fixed one
// gives repeatable relative times.
NotesPaneModel::NotesPaneModel(CloudStore& store, QObject* parent)
    : NotesPaneModel(
          store, [] { return QDateTime::currentDateTimeUtc(); }, parent)
{
}

NotesPaneModel::NotesPaneModel(CloudStore& store, Clock now, QObject* parent)
    : QAbstractListModel(parent), m_store(store), m_now(std::move(now))
{
    // People changes also refilter because the query matches person names.
    for (auto signal : {&CloudStore::interactionsChanged, &CloudStore::peopleChanged})
        connect(&store, signal, this, &NotesPaneModel::refilter);
    // Loading affects only the overlay, so no model reset is needed.
    connect(&store, &CloudStore::loadingChanged, this, &NotesPaneModel::changed);
    refilter();
}

std::vector<CloudInteraction> NotesPaneModel::filtered(const std::vector<CloudInteraction>& all,
                                                       const PersonNames& names,
                                                       const QString& query)
{
    const SearchQuery search(query);
    // A query that trims to nothing keeps every interaction, in the store's order.
    if (search.isEmpty())
        return all;
    std::vector<CloudInteraction> kept;
    for (const CloudInteraction& interaction : all) {
        if (search.foundIn(interaction.summary) || search.foundIn(interaction.sourceNote) ||
            search.foundIn(names.name(interaction.personId)))
            kept.push_back(interaction);
    }
    return kept;
}

QString NotesPaneModel::rowTitle(const CloudInteraction& interaction)
{
    // Falls back from summary to source note to the capitalised channel, then the fixed word Note;
    // e.g. empty summary and note with channel "email" gives "Email".
    if (!interaction.summary.isEmpty())
        return interaction.summary;
    if (!interaction.sourceNote.isEmpty())
        return interaction.sourceNote;
    if (!interaction.channel.isEmpty())
        return capitalised(interaction.channel);
    return QStringLiteral("Note");
}

QString NotesPaneModel::channelSymbol(const QString& channel)
{
    return QString::fromLatin1(lookOf(channel).symbol);
}

QColor NotesPaneModel::channelColor(const QString& channel)
{
    return lookOf(channel).colour();
}

QString NotesPaneModel::subtitle() const
{
    return QString::number(m_rows.size());
}

// The message depends only on whether a query is set; PaneOverlay::over decides from row presence
// and loading whether it is shown.
PaneOverlay NotesPaneModel::overlay() const
{
    const QString symbol = QStringLiteral("note.text");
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
    m_query = query;
    refilter();
}

QString NotesPaneModel::detail(int row) const
{
    // m_details is sized to m_rows by refilter, so row must be a valid row index; the cache is
    // filled from this const method.
    std::optional<QString>& detail = m_details[std::size_t(row)];
    if (!detail) {
        const CloudInteraction& interaction = m_rows[std::size_t(row)];
        // Relative times are measured against m_evaluatedAt, the clock reading at the last
        // refilter, so all rows use one reference and cached text stays consistent until the next
        // refilter.
        detail = m_store.personName(interaction.personId) + QStringLiteral(" · ") +
                 relativeTime(interaction.occurredAt, m_evaluatedAt);
    }
    return *detail;
}

int NotesPaneModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant NotesPaneModel::data(const QModelIndex& index, int role) const
{
    // Rejects invalid indexes and any index with a valid parent, since the list is flat.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const CloudInteraction& interaction = m_rows[std::size_t(index.row())];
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
        // Screen readers get the title and detail in one string, e.g. "Email, <name> · <time>".
        return rowTitle(interaction) + QStringLiteral(", ") + detail(index.row());
    default:
        return {};
    }
}

void NotesPaneModel::refilter()
{
    // Rows, detail cache and reference time all change inside the reset, so views never see rows
    // paired with stale cached details.
    beginResetModel();
    m_rows = filtered(m_store.interactions(), PersonNames(m_store.people()), m_query);
    m_details.assign(m_rows.size(), std::nullopt);
    m_evaluatedAt = m_now();
    endResetModel();
    // changed lets the pane refresh its subtitle and overlay after the reset.
    emit changed();
}

} // namespace ringlore
