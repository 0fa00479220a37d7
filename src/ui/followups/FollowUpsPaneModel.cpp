/*
 * Presents the store's commitments as a flat list model for one of two panes: the open ones, or
 * the ones whose status is done. When the store publishes commitments or people, refilter rebuilds
 * the rows with a full model reset and emits changed. A loading change only emits changed, so the
 * pane can redraw its overlay. The row button starts a detached coroutine that writes to the
 * store; the rows change only when the store publishes again, and a failure is kept as error text
 * through a guarded pointer. The clock can be supplied, and by default it reads the current UTC
 * time.
 */
#include "ui/followups/FollowUpsPaneModel.h"

#include "platform/RunDetached.h"
#include "records/CloudStore.h"
#include "records/StoredDate.h"
#include "ui/UiLog.h"
#include "ui/common/SidebarItem.h"
#include "widgets/Colors.h"

#include <exception>

namespace ringlore {

namespace {

// Compared exactly, so a status such as "Done" counts as open.
const QString kDone = QStringLiteral("done");

} // namespace

// The default clock is read again each time the overdue role is asked for.
FollowUpsPaneModel::FollowUpsPaneModel(CloudStore& store, bool showCompleted, QObject* parent)
    : FollowUpsPaneModel(
          store, showCompleted, [] { return QDateTime::currentDateTimeUtc(); }, parent)
{
}

FollowUpsPaneModel::FollowUpsPaneModel(CloudStore& store, bool showCompleted, Clock now,
                                       QObject* parent)
    : QAbstractListModel(parent), m_store(store), m_showCompleted(showCompleted),
      m_now(std::move(now))
{
    // People changes also rebuild the rows because each row's detail shows the person's name.
    for (auto signal : {&CloudStore::commitmentsChanged, &CloudStore::peopleChanged})
        connect(&store, signal, this, &FollowUpsPaneModel::refilter);
    // Loading affects only the overlay, so the rows are left as they are.
    connect(&store, &CloudStore::loadingChanged, this, &FollowUpsPaneModel::changed);
    // Fills the rows at once, so the model is not empty until the store next publishes.
    refilter();
}

std::vector<CloudCommitment> FollowUpsPaneModel::items(const std::vector<CloudCommitment>& all,
                                                       bool showCompleted)
{
    std::vector<CloudCommitment> kept;
    for (const CloudCommitment& commitment : all) {
        // The comparison's result is matched against the flag: with showCompleted true only "done"
        // passes, with false every other status passes, an empty one included.
        if ((commitment.status == kDone) == showCompleted)
            kept.push_back(commitment);
    }
    return kept;
}

bool FollowUpsPaneModel::isOverdue(const CloudCommitment& commitment, const QDateTime& now)
{
    // A done commitment is never overdue, whatever its due date.
    if (commitment.status == kDone)
        return false;
    const std::optional<QDateTime> due = parseDate(commitment.dueAt);
    // A due date that parseDate cannot turn into a time is not overdue, and a due time equal to
    // now is not yet overdue.
    return due && *due < now;
}

QString FollowUpsPaneModel::directionText(const QString& direction)
{
    // Any other direction, an empty one included, reads as the user's promise.
    return direction == QLatin1String("theirs") ? QStringLiteral("They promised")
                                                : QStringLiteral("You promised");
}

QString FollowUpsPaneModel::title() const
{
    return m_showCompleted ? QStringLiteral("Completed") : QStringLiteral("Follow-ups");
}

QString FollowUpsPaneModel::subtitle() const
{
    // Counts the filtered rows, not all of the store's commitments.
    return QString::number(m_rows.size());
}

PaneOverlay FollowUpsPaneModel::overlay() const
{
    const QString symbol = QStringLiteral("checklist");
    const QString description = QStringLiteral("Promises you track on your iPhone appear here.");
    const QString heading = m_showCompleted ? QStringLiteral("Nothing completed yet")
                                            : QStringLiteral("No open follow-ups");
    // The heading depends on the list; the symbol and description are the same for both.
    return PaneOverlay::over(!m_rows.empty(), m_store.loading(), {heading, symbol, description});
}

QString FollowUpsPaneModel::toggleSymbol() const
{
    return m_showCompleted ? QStringLiteral("checkmark.circle.fill") : QStringLiteral("circle");
}

QColor FollowUpsPaneModel::toggleColor() const
{
    return m_showCompleted ? NamedColor::green() : NamedColor::orange();
}

QString FollowUpsPaneModel::toggleHelp() const
{
    return m_showCompleted ? QStringLiteral("Reopen") : QStringLiteral("Mark as done");
}

QString FollowUpsPaneModel::detail(const CloudCommitment& commitment) const
{
    return m_store.personName(commitment.personId) + QStringLiteral(" · ") +
           directionText(commitment.direction);
}

std::optional<QString> FollowUpsPaneModel::dueText(const CloudCommitment& commitment) const
{
    if (!commitment.dueAt)
        return std::nullopt;
    return formatDate(commitment.dueAt);
}

void FollowUpsPaneModel::toggleDone(int row)
{
    // Rows outside the list are ignored rather than indexing past m_rows.
    if (row < 0 || std::size_t(row) >= m_rows.size())
        return;
    // setDone takes the commitment by value, so it stays valid if refilter replaces m_rows while
    // the write is pending; the target state is the opposite of this list's.
    runDetached(setDone(m_store, m_rows[std::size_t(row)], !m_showCompleted, this), lcUi);
}

QCoro::Task<void> FollowUpsPaneModel::setDone(CloudStore& store, CloudCommitment commitment,
                                              bool done, QPointer<FollowUpsPaneModel> pane)
{
    // Any failure of the write is caught and kept here, so the detached task never ends with an
    // exception.
    std::exception_ptr failure;
    try {
        co_await store.setCommitmentDone(std::move(commitment), done);
    } catch (...) {
        failure = std::current_exception();
    }
    // If the pane was destroyed while the write was pending, the QPointer is null and nothing of
    // the pane is touched. A successful write leaves any earlier error text in place.
    if (failure && pane) {
        pane->m_errorText = CloudStore::describe(failure);
        emit pane->changed();
    }
}

int FollowUpsPaneModel::rowCount(const QModelIndex& parent) const
{
    // A flat list, so a child index has no rows.
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant FollowUpsPaneModel::data(const QModelIndex& index, int role) const
{
    // Rejects invalid indexes and child indexes before m_rows is indexed.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const CloudCommitment& commitment = m_rows[std::size_t(index.row())];
    switch (role) {
    case Qt::DisplayRole:
        return commitment.title;
    case detailRole:
        return detail(commitment);
    case dueRole: {
        const std::optional<QString> due = dueText(commitment);
        return due ? QVariant(*due) : QVariant();
    }
    case overdueRole:
        // The clock is read on each request, so the overdue flag can turn on without a refilter.
        return isOverdue(commitment, m_now());
    case Qt::ToolTipRole:
        // The tooltip is the button's help, the same for every row of the list.
        return toggleHelp();
    case Qt::AccessibleTextRole: {
        // Joins title, person and who promised, then the due date when there is one, into one
        // spoken line.
        QString text = commitment.title + QStringLiteral(", ") + detail(commitment);
        if (const std::optional<QString> due = dueText(commitment))
            text += QStringLiteral(", due ") + *due;
        return text;
    }
    default:
        return {};
    }
}

void FollowUpsPaneModel::refilter()
{
    // A full reset, since filtering can add or drop any rows.
    beginResetModel();
    m_rows = items(m_store.commitments(), m_showCompleted);
    endResetModel();
    // Emitted after the reset so the pane's subtitle and overlay read the new rows.
    emit changed();
}

} // namespace ringlore
