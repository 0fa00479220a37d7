/*
 * Turns a person, and the store's records for that person, into plain text rows for the person
 * screen, with no widgets involved. PersonProfile::of reads only the person copy it is given.
 * PersonRecords::of asks the store for the person's interactions and open commitments, keeps them
 * in the store's order, and caps the rows at noteLimit and followUpLimit while the headings count
 * every item.
 */
#include "ui/people/PersonDetailContent.h"

#include "records/CloudStore.h"

#include <QStringList>

namespace ringlore {

namespace {

// A label such as "mobile" becomes "(mobile)". An entry without a label keeps nullopt, while an
// empty label still gives "()".
std::vector<PersonProfile::Contact> contacts(const QList<LabeledEntry>& entries)
{
    std::vector<PersonProfile::Contact> rows;
    for (const LabeledEntry& entry : entries) {
        std::optional<QString> label;
        if (entry.label)
            label = u'(' + *entry.label + u')';
        rows.push_back({entry.value, label});
    }
    return rows;
}

QString noteTitle(const CloudInteraction& note)
{
    if (!note.summary.isEmpty())
        return note.summary;
    if (!note.sourceNote.isEmpty())
        return note.sourceNote;
    return QStringLiteral("Note");
}

QString followUpDetail(const CloudCommitment& commitment)
{
    // Any direction other than "theirs" reads as "You".
    const QString actor = commitment.direction == QLatin1String("theirs") ? QStringLiteral("Them")
                                                                          : QStringLiteral("You");
    return actor + QStringLiteral(" · due ") + CloudStore::relativeTime(commitment.dueAt);
}

// The heading passed in carries its own trailing space, so counted("Notes ", 3) gives "Notes (3)".
QString counted(const char* heading, std::size_t count)
{
    return QString::fromLatin1(heading) + u'(' + QString::number(count) + u')';
}

} // namespace

PersonProfile PersonProfile::of(const CloudPerson& person)
{
    PersonProfile profile;
    profile.name = person.displayName();
    QStringList role;
    // For example, "Engineer" and "Acme" give "Engineer · Acme", only a company gives "Acme", and
    // neither leaves roleLine empty.
    for (const QString& part : {person.jobTitle, person.company}) {
        if (!part.isEmpty())
            role.append(part);
    }
    if (!role.isEmpty())
        profile.roleLine = role.join(QStringLiteral(" · "));
    profile.phones = contacts(person.phones);
    profile.emails = contacts(person.emails);
    if (!person.notes.isEmpty())
        profile.about = person.notes;
    return profile;
}

PersonRecords PersonRecords::of(const QString& personId, const CloudStore& store)
{
    PersonRecords records;
    const std::vector<CloudInteraction> notes = store.interactionsForPerson(personId);
    if (!notes.empty())
        records.notesHeading = counted("Notes ", notes.size());
    // With 60 notes, the heading reads "Notes (60)" but only the first 50 rows are made.
    for (std::size_t i = 0; i < std::min(notes.size(), noteLimit); ++i)
        records.notes.push_back(
            {noteTitle(notes[i]), CloudStore::relativeTime(notes[i].occurredAt), notes[i]});

    const std::vector<CloudCommitment> open = store.openCommitmentsForPerson(personId);
    if (!open.empty())
        records.followUpsHeading = counted("Follow-ups ", open.size());
    for (std::size_t i = 0; i < std::min(open.size(), followUpLimit); ++i)
        records.followUps.push_back({open[i].title, followUpDetail(open[i])});
    return records;
}

} // namespace ringlore
