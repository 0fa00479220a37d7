/*
 * A list model of the store's people for the People or Favorites pane, filtered by the favourite
 * flag and a search over name, company, e-mail and phone digits. People changes or a new query
 * call refilter, which resets the whole model. Loading changes only emit changed so the overlay
 * can update.
 */
#include "ui/PeoplePaneModel.h"

#include "records/CloudStore.h"
#include "records/PhoneKey.h"
#include "ui/InitialsBadge.h"
#include "ui/SearchQuery.h"

namespace ringlore {

namespace {

// Name, company and e-mails use the folding search; phones are compared as digit strings against
// key. An empty key is contained in every string, so phones are skipped then rather than matching
// every person.
bool matches(const CloudPerson& person, const SearchQuery& query, const QString& key)
{
    if (query.foundIn(person.displayName()) || query.foundIn(person.company))
        return true;
    for (const LabeledEntry& email : person.emails) {
        if (query.foundIn(email.value))
            return true;
    }
    if (key.isEmpty())
        return false;
    for (const LabeledEntry& phone : person.phones) {
        if (phoneDigits(phone.value).contains(key))
            return true;
    }
    return false;
}

} // namespace

PeoplePaneModel::PeoplePaneModel(CloudStore& store, bool favoritesOnly, QObject* parent)
    : QAbstractListModel(parent), m_store(store), m_favoritesOnly(favoritesOnly)
{
    connect(&store, &CloudStore::peopleChanged, this, &PeoplePaneModel::refilter);
    connect(&store, &CloudStore::loadingChanged, this, &PeoplePaneModel::changed);
    refilter();
}

std::vector<CloudPerson> PeoplePaneModel::filtered(const std::vector<CloudPerson>& people,
                                                   bool favoritesOnly, const QString& query)
{
    const SearchQuery search(query);
    // The phone key is computed once per filter pass, not once per person.
    const QString key = phoneKey(search.text());
    std::vector<CloudPerson> kept;
    for (const CloudPerson& person : people) {
        // The favourite test runs first, so the Favorites pane never lists a non-favourite, even
        // with an empty query.
        if (favoritesOnly && !person.isFavorite)
            continue;
        if (search.isEmpty() || matches(person, search, key))
            kept.push_back(person);
    }
    return kept;
}

QString PeoplePaneModel::title() const
{
    return m_favoritesOnly ? QStringLiteral("Favorites") : QStringLiteral("People");
}

QString PeoplePaneModel::subtitle() const
{
    return QString::number(m_rows.size());
}

PaneOverlay PeoplePaneModel::overlay() const
{
    const QString symbol = m_favoritesOnly ? QStringLiteral("star") : QStringLiteral("person.2");
    const QString added = QStringLiteral("People you add on your iPhone appear here.");
    ContentUnavailable message;
    // A typed query takes precedence: with text entered, Favorites shows "No results" rather than
    // "No favorites".
    if (!m_query.isEmpty())
        message = {QStringLiteral("No results"), symbol,
                   QStringLiteral("Try another name or number.")};
    else if (m_favoritesOnly)
        message = {QStringLiteral("No favorites"), symbol, added};
    else
        message = {QStringLiteral("No people yet"), symbol, added};
    return PaneOverlay::over(!m_rows.empty(), m_store.loading(), message);
}

void PeoplePaneModel::setQuery(const QString& query)
{
    m_query = query;
    refilter();
}

int PeoplePaneModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant PeoplePaneModel::data(const QModelIndex& index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const CloudPerson& person = m_rows[std::size_t(index.row())];
    switch (role) {
    case Qt::DisplayRole:
        return person.displayName();
    case subtitleRole:
        return person.subtitle();
    case initialsRole:
        return InitialsBadge::initials(person.displayName());
    case favoriteRole:
        return person.isFavorite;
    // Joins name, subtitle and "Favorite" with commas, leaving out an empty subtitle; e.g. a
    // favourite with no subtitle reads "Ann Lee, Favorite".
    case Qt::AccessibleTextRole: {
        QStringList parts{person.displayName()};
        if (const QString subtitle = person.subtitle(); !subtitle.isEmpty())
            parts << subtitle;
        if (person.isFavorite)
            parts << QStringLiteral("Favorite");
        return parts.join(QStringLiteral(", "));
    }
    default:
        return {};
    }
}

void PeoplePaneModel::refilter()
{
    // The whole model is reset rather than rows being diffed, so any selection in attached views
    // is cleared too.
    beginResetModel();
    m_rows = filtered(m_store.people(), m_favoritesOnly, m_query);
    endResetModel();
    emit changed();
}

} // namespace ringlore
