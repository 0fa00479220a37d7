/*
 * Holds the fields of a new follow-up form, signals changed after each setter, refuses a save
 * without a real title, and writes through the store. The due moment keeps any time of day, but
 * dueDate reduces it to the start of its local day, and only while the due date is switched on.
 */
#include "ui/followups/FollowUpEditor.h"

#include "records/CloudStore.h"
#include "ui/common/TextRules.h"

namespace ringlore {

const QList<EditorForm::Choice>& FollowUpEditor::directionChoices()
{
    static const QList<Choice> choices{
        {QStringLiteral("I will do it"), QStringLiteral("mine")},
        {QStringLiteral("Waiting for them"), QStringLiteral("theirs")},
    };
    return choices;
}

// 86400 seconds puts the initial due moment one day after opening; the direction starts as the
// first choice's value, "mine".
FollowUpEditor::FollowUpEditor(CloudStore& store, CloudPerson person, const QDateTime& openedAt,
                               QObject* parent)
    : EditorForm(store, parent), m_person(std::move(person)), m_dueAt(openedAt.addSecs(86400)),
      m_direction(directionChoices().first().value)
{
}

QString FollowUpEditor::header() const
{
    return QStringLiteral("New follow-up — ") + m_person.displayName();
}

void FollowUpEditor::setTitle(const QString& title)
{
    m_title = title;
    emit changed();
}

void FollowUpEditor::setHasDue(bool hasDue)
{
    m_hasDue = hasDue;
    emit changed();
}

void FollowUpEditor::setDueAt(const QDateTime& dueAt)
{
    m_dueAt = dueAt;
    emit changed();
}

void FollowUpEditor::setDirection(const QString& direction)
{
    m_direction = direction;
    emit changed();
}

std::optional<QDateTime> FollowUpEditor::dueDate() const
{
    if (!m_hasDue)
        return std::nullopt;
    // startOfDay, not midnight: where a clock change skips midnight the day starts later.
    return m_dueAt.toLocalTime().date().startOfDay();
}

std::optional<QString> FollowUpEditor::inputRefusal() const
{
    // A title made only of spaces or tabs counts as empty.
    if (!trimmedBlanks(m_title).isEmpty())
        return std::nullopt;
    return QStringLiteral("A follow-up needs a title.");
}

QCoro::Task<void> FollowUpEditor::write()
{
    return store().addFollowUp(m_person.id, m_title, dueDate(), m_direction);
}

} // namespace ringlore
