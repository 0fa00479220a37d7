#pragma once

#include "records/CloudPerson.h"
#include "ui/common/EditorForm.h"

#include <QDateTime>
#include <QList>
#include <optional>

namespace ringlore {

// A new follow-up with one person: what needs to happen, an optional due day and who is to
// act, written through CloudStore::addFollowUp.
class FollowUpEditor : public EditorForm {
    Q_OBJECT

public:
    // In menu order; the first is the initial choice.
    static const QList<Choice>& directionChoices();

    // The due day starts one day after openedAt, the moment the sheet opens.
    FollowUpEditor(CloudStore& store, CloudPerson person,
                   const QDateTime& openedAt = QDateTime::currentDateTime(),
                   QObject* parent = nullptr);

    QString header() const; // "New follow-up — " and the person's display name

    QString title() const { return m_title; }
    void setTitle(const QString& title);
    bool hasDue() const { return m_hasDue; }
    void setHasDue(bool hasDue);
    // Kept while hasDue is off; only its day counts when saving.
    QDateTime dueAt() const { return m_dueAt; }
    void setDueAt(const QDateTime& dueAt);
    QString direction() const { return m_direction; }
    void setDirection(const QString& direction);

    // What a save would write: the first moment of dueAt's local day while hasDue is on.
    std::optional<QDateTime> dueDate() const;

protected:
    std::optional<QString> inputRefusal() const override; // a title that is more than blanks
    QCoro::Task<void> write() override;

private:
    CloudPerson m_person;
    QString m_title;
    bool m_hasDue = false;
    QDateTime m_dueAt;
    QString m_direction;
};

} // namespace ringlore
