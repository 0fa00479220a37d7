#pragma once

#include "records/CloudCommitment.h"
#include "widgets/PaneOverlay.h"

#include <QAbstractListModel>
#include <QDateTime>
#include <QPointer>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>
#include <vector>

namespace ringlore {

class CloudStore;

// The Follow-ups and Completed panes: the store's commitments that are not done, or those
// that are, in the store's order, each with a button that marks it done or reopens it.
// Follows the store; keeps the text of the last failed update.
class FollowUpsPaneModel : public QAbstractListModel {
    Q_OBJECT

public:
    enum Role { detailRole = Qt::UserRole, dueRole, overdueRole };
    using Clock = std::function<QDateTime()>;

    FollowUpsPaneModel(CloudStore& store, bool showCompleted, QObject* parent = nullptr);
    FollowUpsPaneModel(CloudStore& store, bool showCompleted, Clock now, QObject* parent = nullptr);

    // Status exactly "done" for the completed list; any other status counts as open.
    static std::vector<CloudCommitment> items(const std::vector<CloudCommitment>& all,
                                              bool showCompleted);
    // Not done, with a readable due date strictly before now.
    static bool isOverdue(const CloudCommitment& commitment, const QDateTime& now);
    // "They promised" when direction is exactly "theirs", else "You promised".
    static QString directionText(const QString& direction);

    bool showCompleted() const { return m_showCompleted; }
    QString title() const; // "Completed" or "Follow-ups"
    QString subtitle() const;
    PaneOverlay overlay() const;
    std::optional<QString> errorText() const { return m_errorText; }

    // The row's button.
    QString toggleSymbol() const;
    QColor toggleColor() const;
    QString toggleHelp() const; // "Reopen" or "Mark as done"

    const std::vector<CloudCommitment>& commitments() const { return m_rows; }
    QString detail(const CloudCommitment& commitment) const; // person · who promised
    std::optional<QString> dueText(const CloudCommitment& commitment) const;

    // Marks the row's commitment done (open list) or open (completed list) through the
    // store; returns at once. A failure sets errorText, which stays until the pane goes.
    void toggleDone(int row);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

signals:
    void changed();

private:
    // Runs to its end even when the pane is gone meanwhile; then it touches nothing of it.
    static QCoro::Task<void> setDone(CloudStore& store, CloudCommitment commitment, bool done,
                                     QPointer<FollowUpsPaneModel> pane);
    void refilter();

    CloudStore& m_store;
    bool m_showCompleted;
    Clock m_now;
    std::vector<CloudCommitment> m_rows;
    std::optional<QString> m_errorText;
};

} // namespace ringlore
