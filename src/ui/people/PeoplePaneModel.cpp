/*
 * Lists the store's people for the People and Favorites panes, narrowed by a search query. m_rows
 * holds positions in store.people() rather than copies, so person(row) reads the store directly. A
 * blank query just applies the favourites rule. A query goes through a SearchIndex that folds
 * every person's name, company, e-mails and phone digits once and is kept until the people change
 * or the locale differs. refilter resets the model around each recompute and then emits changed.
 * The static filtered builds a throwaway index and returns copies.
 */
#include "ui/people/PeoplePaneModel.h"

#include "records/CloudStore.h"
#include "records/PhoneKey.h"
#include "ui/common/SearchQuery.h"
#include "widgets/InitialsBadge.h"

namespace ringlore {

// The people's texts as the search compares them, folded once per list and locale.
class PeoplePaneModel::SearchIndex {
public:
    // One Person entry is built per person, in list order, so m_people[i] describes people[i]. The
    // e-mail and phone spans go into m_lists back to back. For example, a first person with two
    // e-mails and one phone gets emails 0, phones 2 and end 3, and the next person starts at 3.
    SearchIndex(const std::vector<CloudPerson>& people, const QLocale& locale) : m_texts(locale)
    {
        m_people.reserve(people.size());
        for (const CloudPerson& person : people) {
            Person entry{m_texts.addFolded(person.displayName()), m_texts.addFolded(person.company),
                         m_lists.size(), m_lists.size(), m_lists.size()};
            for (const LabeledEntry& email : person.emails)
                m_lists.push_back(m_texts.addFolded(email.value));
            entry.phones = m_lists.size();
            for (const LabeledEntry& phone : person.phones)
                m_lists.push_back(m_texts.addAsIs(phoneDigits(phone.value)));
            entry.end = m_lists.size();
            m_people.push_back(entry);
        }
    }

    bool madeFor(const QLocale& locale) const { return m_texts.madeFor(locale); }

    // The positions of the people who match, in list order.
    std::vector<std::size_t> matching(const std::vector<CloudPerson>& people, bool favoritesOnly,
                                      const SearchQuery& query) const
    {
        // An empty phone key means the query holds nothing to look for among phone digits, and
        // matches then skips phones entirely.
        const QString key = phoneKey(query.text());
        std::vector<std::size_t> kept;
        for (std::size_t i = 0; i < people.size(); ++i) {
            // people must be the same list the index was built from, because entries are paired
            // with people by position.
            if ((!favoritesOnly || people[i].isFavorite) && matches(m_people[i], query, key))
                kept.push_back(i);
        }
        return kept;
    }

private:
    struct Person {
        SearchTexts::Span name;
        SearchTexts::Span company;
        std::size_t emails; // the person's e-mails, then phone digits, in m_lists
        std::size_t phones;
        std::size_t end;
    };

    // Name, company and e-mails are compared through query.foundIn on folded text. Phones are
    // compared by a plain contains of the phone key against the stored digits, so formatting in
    // the query or in the number does not matter.
    bool matches(const Person& person, const SearchQuery& query, const QString& key) const
    {
        if (query.foundIn(m_texts[person.name]) || query.foundIn(m_texts[person.company]))
            return true;
        for (std::size_t i = person.emails; i < person.phones; ++i) {
            if (query.foundIn(m_texts[m_lists[i]]))
                return true;
        }
        if (key.isEmpty())
            return false;
        for (std::size_t i = person.phones; i < person.end; ++i) {
            if (m_texts[m_lists[i]].contains(key))
                return true;
        }
        return false;
    }

    SearchTexts m_texts;
    std::vector<SearchTexts::Span> m_lists;
    std::vector<Person> m_people;
};

namespace {

// Without favoritesOnly, every position is kept, in order.
std::vector<std::size_t> favoritesOf(const std::vector<CloudPerson>& people, bool favoritesOnly)
{
    std::vector<std::size_t> kept;
    for (std::size_t i = 0; i < people.size(); ++i) {
        if (!favoritesOnly || people[i].isFavorite)
            kept.push_back(i);
    }
    return kept;
}

} // namespace

PeoplePaneModel::PeoplePaneModel(CloudStore& store, bool favoritesOnly, QObject* parent)
    : QAbstractListModel(parent), m_store(store), m_favoritesOnly(favoritesOnly)
{
    // A change of the people list drops the index before refiltering. A change of loading state
    // only re-emits changed, because it affects the overlay but not the rows.
    connect(&store, &CloudStore::peopleChanged, this, &PeoplePaneModel::peopleChanged);
    connect(&store, &CloudStore::loadingChanged, this, &PeoplePaneModel::changed);
    refilter();
}

PeoplePaneModel::~PeoplePaneModel() = default;

std::vector<CloudPerson> PeoplePaneModel::filtered(const std::vector<CloudPerson>& people,
                                                   bool favoritesOnly, const QString& query)
{
    // A blank query skips building any index. This is the same split that refilter uses.
    const SearchQuery search(query);
    const std::vector<std::size_t> rows =
        search.isEmpty() ? favoritesOf(people, favoritesOnly)
                         : SearchIndex(people, QLocale()).matching(people, favoritesOnly, search);
    std::vector<CloudPerson> kept;
    for (std::size_t row : rows)
        kept.push_back(people[row]);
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
    if (!m_query.isEmpty())
        message = {QStringLiteral("No results"), symbol,
                   QStringLiteral("Try another name or number.")};
    else if (m_favoritesOnly)
        message = {QStringLiteral("No favorites"), symbol, added};
    else
        message = {QStringLiteral("No people yet"), symbol, added};
    // The message is used only when there are no rows. The query branch comes first, so an empty
    // search in Favorites reads "No results" rather than "No favorites".
    return PaneOverlay::over(!m_rows.empty(), m_store.loading(), message);
}

void PeoplePaneModel::setQuery(const QString& query)
{
    m_query = query;
    refilter();
}

const CloudPerson& PeoplePaneModel::person(int row) const
{
    // row is not range-checked. It must be below rowCount, and m_rows must have been rebuilt since
    // the store's people last changed.
    return m_store.people()[m_rows[std::size_t(row)]];
}

int PeoplePaneModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant PeoplePaneModel::data(const QModelIndex& index, int role) const
{
    // Indexes from another model, or with a parent, give an empty value instead of reaching
    // person.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const CloudPerson& person = this->person(index.row());
    switch (role) {
    case Qt::DisplayRole:
        return person.displayName();
    case subtitleRole:
        return person.subtitle();
    case initialsRole:
        return InitialsBadge::initials(person.displayName());
    case favoriteRole:
        return person.isFavorite;
    // A favourite with a subtitle reads, for example, "Ann Lee, Acme, Favorite". An empty subtitle
    // is left out rather than giving a doubled comma.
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

void PeoplePaneModel::peopleChanged()
{
    // The index's entries are tied to positions in the old list, so they cannot be reused for the
    // new one.
    m_index.reset();
    refilter();
}

void PeoplePaneModel::refilter()
{
    // The reset brackets the change of m_rows, so attached views never read rows between the old
    // list and the new one.
    beginResetModel();
    const SearchQuery search(m_query);
    if (search.isEmpty()) {
        m_rows = favoritesOf(m_store.people(), m_favoritesOnly);
    } else {
        // The index is rebuilt when none exists yet or when the default locale has changed since
        // it was folded. Otherwise the folded texts are reused for every keystroke.
        if (!m_index || !m_index->madeFor(QLocale()))
            m_index = std::make_unique<SearchIndex>(m_store.people(), QLocale());
        m_rows = m_index->matching(m_store.people(), m_favoritesOnly, search);
    }
    endResetModel();
    emit changed();
}

} // namespace ringlore
