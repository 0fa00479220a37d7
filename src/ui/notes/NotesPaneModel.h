#pragma once

#include "records/CloudInteraction.h"
#include "widgets/PaneOverlay.h"

#include <QAbstractListModel>
#include <QColor>
#include <QDateTime>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace ringlore {

class CloudStore;
class PersonNames;

// The Notes pane: every interaction of the store, notes and calls alike, narrowed by the
// search query, in the store's order (newest first). Follows the store.
class NotesPaneModel : public QAbstractListModel {
    Q_OBJECT

public:
    enum Role { detailRole = Qt::UserRole, symbolRole, tintRole };
    using Clock = std::function<QDateTime()>;

    explicit NotesPaneModel(CloudStore& store, QObject* parent = nullptr);
    NotesPaneModel(CloudStore& store, Clock now, QObject* parent = nullptr);
    ~NotesPaneModel() override;

    // For a query that is not blank, the interactions whose summary, source note or person's
    // name (names as CloudStore::personName gives them) contains it.
    static std::vector<CloudInteraction> filtered(const std::vector<CloudInteraction>& all,
                                                  const PersonNames& names, const QString& query);

    // Summary, else source note, else the channel capitalized, else "Note".
    static QString rowTitle(const CloudInteraction& interaction);
    static QString channelSymbol(const QString& channel);
    static QColor channelColor(const QString& channel);

    static QString title() { return QStringLiteral("Notes"); }
    QString subtitle() const;
    static QString searchPrompt() { return QStringLiteral("Search notes"); }
    PaneOverlay overlay() const;

    QString query() const { return m_query; }
    void setQuery(const QString& query);

    const CloudInteraction& interaction(int row) const;
    // The person and time line: the person's name, " · ", the time relative to now.
    QString detail(int row) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

signals:
    void changed();

private:
    class SearchIndex;

    void recordsChanged();
    void refilter();

    CloudStore& m_store;
    Clock m_now;
    QString m_query;
    std::vector<std::size_t> m_rows; // positions in the store's interactions
    // Person and time lines, made when a row is first shown; the pane's state at this
    // evaluation, like the rows themselves.
    mutable std::vector<std::optional<QString>> m_details;
    QDateTime m_evaluatedAt;
    std::unique_ptr<SearchIndex> m_index; // the store's notes folded, made at their first search
};

} // namespace ringlore
