#pragma once

#include "calls/RawCallRow.h"
#include "records/CloudPerson.h"
#include "ui/common/EditorForm.h"

#include <optional>
#include <vector>

namespace ringlore {

// Attaches a person and a note to one call of the call list through CloudStore::saveCall,
// which creates the call's document when the account does not show it yet.
class CallEditor : public EditorForm {
    Q_OBJECT

public:
    static constexpr std::size_t matchLimit = 60;

    // suggested: the person whose phone matches the call's number, if any.
    CallEditor(CloudStore& store, RawCallRow row, std::optional<CloudPerson> suggested,
               QObject* parent = nullptr);

    QString headline() const; // "Outgoing call · <address>" or "Incoming call · <address>"
    QString dateLine() const; // call time, then " · " and the length, or " · Missed"
    QString caption() const;  // whether saving creates the call or changes it

    // The people to list after "No person": the store's people whose display name contains
    // the query (case folded under the user's locale, as the People search compares) or one
    // of whose phone keys holds the query's key, in the store's order, at most matchLimit.
    std::vector<CloudPerson> matches() const;

    // The person and note of the call's document when the store shows one, else the
    // suggested person and no note.
    void prefill();

    QString query() const { return m_query; }
    void setQuery(const QString& query);
    QString personId() const { return m_personId; } // empty: no person
    void setPersonId(const QString& personId);
    QString summary() const { return m_summary; }
    void setSummary(const QString& summary);

protected:
    std::optional<QString> inputRefusal() const override; // a person or a note, blanks counting
    QCoro::Task<void> write() override;

private:
    bool inAccount() const;

    RawCallRow m_row;
    std::optional<CloudPerson> m_suggested;
    QString m_query;
    QString m_personId;
    QString m_summary;
};

} // namespace ringlore
