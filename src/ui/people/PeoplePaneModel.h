#pragma once

#include "records/CloudPerson.h"
#include "widgets/PaneOverlay.h"

#include <QAbstractListModel>
#include <memory>
#include <vector>

namespace ringlore {

class CloudStore;

// The People and Favorites panes: the store's people (only favourites for Favorites),
// narrowed by the search query, in the store's order. Follows the store.
class PeoplePaneModel : public QAbstractListModel {
    Q_OBJECT

public:
    enum Role { subtitleRole = Qt::UserRole, initialsRole, favoriteRole };

    PeoplePaneModel(CloudStore& store, bool favoritesOnly, QObject* parent = nullptr);
    ~PeoplePaneModel() override;

    // The people to list: the favourites when favoritesOnly, then, for a query that is not
    // blank, those whose display name, company or an e-mail contains it, or one of whose
    // phones holds the query's phone key among its digits.
    static std::vector<CloudPerson> filtered(const std::vector<CloudPerson>& people,
                                             bool favoritesOnly, const QString& query);

    QString title() const;    // "Favorites" or "People"
    QString subtitle() const; // the number of rows
    static QString searchPrompt() { return QStringLiteral("Search people"); }
    PaneOverlay overlay() const;

    QString query() const { return m_query; }
    void setQuery(const QString& query);

    const CloudPerson& person(int row) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

signals:
    // The title line, count or overlay may read differently.
    void changed();

private:
    class SearchIndex;

    void peopleChanged();
    void refilter();

    CloudStore& m_store;
    bool m_favoritesOnly;
    QString m_query;
    std::vector<std::size_t> m_rows;      // positions in the store's people
    std::unique_ptr<SearchIndex> m_index; // the store's people folded, made at their first search
};

} // namespace ringlore
