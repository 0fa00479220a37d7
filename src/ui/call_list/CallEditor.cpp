/*
 * Backs the call editor sheet. It holds the call row, an optional suggested person, and the query,
 * person id and note that the sheet edits; each setter emits changed. prefill seeds the person and
 * note from the store's interaction for the call, or else from the suggestion. matches filters the
 * store's people by the query for the person list, and write hands the row, person and note to
 * CloudStore::saveCall. inputRefusal refuses a call that has neither a person nor a note.
 */
#include "ui/call_list/CallEditor.h"

#include "records/CloudStore.h"
#include "records/PhoneKey.h"
#include "records/StoredDate.h"
#include "ui/call_list/CallDurationText.h"
#include "ui/call_list/CallFacts.h"
#include "ui/common/SearchQuery.h"

namespace ringlore {

namespace {

// The name compares as the People search compares it: case folded under the user's locale.
bool matchesQuery(const CloudPerson& person, const SearchQuery& query, const QString& queryKey,
                  const QLocale& locale, QString& folded)
{
    // The caller's buffer is cleared and refilled for each person, so one string serves the whole
    // scan.
    folded.clear();
    SearchQuery::appendFolded(folded, person.displayName(), locale);
    if (query.foundIn(folded))
        return true;
    // An empty query key skips the phone test; QString::contains of an empty string is true, so
    // without this every person with a phone would match.
    if (queryKey.isEmpty())
        return false;
    for (const LabeledEntry& phone : person.phones) {
        if (phoneKey(phone.value).contains(queryKey))
            return true;
    }
    return false;
}

} // namespace

CallEditor::CallEditor(CloudStore& store, RawCallRow row, std::optional<CloudPerson> suggested,
                       QObject* parent)
    : EditorForm(store, parent), m_row(std::move(row)), m_suggested(std::move(suggested))
{
}

QString CallEditor::headline() const
{
    return (isOutgoing(m_row) ? QStringLiteral("Outgoing") : QStringLiteral("Incoming")) +
           QStringLiteral(" call · ") + m_row.address;
}

QString CallEditor::dateLine() const
{
    // Medium date and short time of the user's locale, as every other date of the window.
    QString line = formatDate(storedDateText(callTime(m_row)));
    // A positive length wins over the missed mark. An outgoing call of zero length gets neither,
    // so its line is the date alone.
    if (m_row.duration > 0)
        line += QStringLiteral(" · ") + durationText(m_row);
    else if (isMissed(m_row))
        line += QStringLiteral(" · Missed");
    return line;
}

QString CallEditor::caption() const
{
    return inAccount()
               ? QStringLiteral("This call is already in your account; only the person and note "
                                "change.")
               : QStringLiteral("Saving creates this call in your Ringlore account; the iPhone "
                                "shows it under the person.");
}

std::vector<CloudPerson> CallEditor::matches() const
{
    // A reference into the store's own list; people are copied only into the result.
    const std::vector<CloudPerson>& people = store().people();
    const QLocale locale;
    const SearchQuery query(m_query, locale);
    std::vector<CloudPerson> found;
    // With no query, the first matchLimit people in store order are listed unfiltered; for
    // example, 200 people give the first 60.
    if (query.isEmpty()) {
        found.assign(people.begin(),
                     people.begin() + std::ptrdiff_t(std::min(people.size(), matchLimit)));
        return found;
    }
    const QString queryKey = phoneKey(query.text());
    QString folded;
    for (const CloudPerson& person : people) {
        // Checked before each test, so the scan stops as soon as the limit is reached instead of
        // testing further people.
        if (found.size() == matchLimit)
            break;
        if (matchesQuery(person, query, queryKey, locale, folded))
            found.push_back(person);
    }
    return found;
}

void CallEditor::prefill()
{
    // A document for the call takes precedence over the suggestion, so reopening a saved call
    // shows what was saved.
    if (const std::optional<CloudInteraction> interaction = store().interactionForCall(m_row)) {
        m_personId = interaction->personId;
        m_summary = interaction->summary;
    } else {
        m_personId = m_suggested ? m_suggested->id : QString();
        m_summary.clear();
    }
    emit changed();
}

void CallEditor::setQuery(const QString& query)
{
    m_query = query;
    emit changed();
}

void CallEditor::setPersonId(const QString& personId)
{
    m_personId = personId;
    emit changed();
}

void CallEditor::setSummary(const QString& summary)
{
    m_summary = summary;
    emit changed();
}

std::optional<QString> CallEditor::inputRefusal() const
{
    // Only emptiness is tested, so a note made only of spaces counts as a note.
    if (!m_personId.isEmpty() || !m_summary.isEmpty())
        return std::nullopt;
    return QStringLiteral("A call needs a person or a note to be saved.");
}

QCoro::Task<void> CallEditor::write()
{
    return store().saveCall(m_row, m_personId, m_summary);
}

bool CallEditor::inAccount() const
{
    // Asked of the store on each call, so the caption follows the store after a save.
    return store().interactionForCall(m_row).has_value();
}

} // namespace ringlore
