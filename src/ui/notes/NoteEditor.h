#pragma once

#include "records/CloudPerson.h"
#include "ui/common/EditorForm.h"

#include <QList>

namespace ringlore {

// A new note about one person: summary, optional source note and the kind of contact,
// written through CloudStore::addNote exactly as typed.
class NoteEditor : public EditorForm {
    Q_OBJECT

public:
    // In menu order; the first is the initial choice.
    static const QList<Choice>& channelChoices();

    NoteEditor(CloudStore& store, CloudPerson person, QObject* parent = nullptr);

    QString header() const; // "New note — " and the person's display name

    QString summary() const { return m_summary; }
    void setSummary(const QString& summary);
    QString sourceNote() const { return m_sourceNote; }
    void setSourceNote(const QString& sourceNote);
    QString channel() const { return m_channel; }
    void setChannel(const QString& channel);

protected:
    std::optional<QString>
    inputRefusal() const override; // a summary or a source note, blanks counting
    QCoro::Task<void> write() override;

private:
    CloudPerson m_person;
    QString m_summary;
    QString m_sourceNote;
    QString m_channel;
};

} // namespace ringlore
