#pragma once

#include "records/CloudInteraction.h"
#include "records/CloudPerson.h"

#include <QString>
#include <optional>
#include <vector>

namespace ringlore {

class CloudStore;

// What the person screen shows of the person itself: taken from the copy the screen was
// opened with, so it does not follow later reloads.
struct PersonProfile {
    struct Contact {
        QString value;
        std::optional<QString> label; // "(" + the label + ")", when the entry has one
    };

    QString name;
    std::optional<QString> roleLine; // job title and company, the non-empty ones
    std::vector<Contact> phones;
    std::vector<Contact> emails;
    std::optional<QString> about; // the notes text unless empty; blanks count as text

    static PersonProfile of(const CloudPerson& person);
};

// What the person screen shows of the store: the person's notes and open follow-ups, each
// list capped, each heading counting all of them; no heading when there are none.
struct PersonRecords {
    static constexpr std::size_t noteLimit = 50;
    static constexpr std::size_t followUpLimit = 10;

    struct NoteRow {
        QString title; // summary, else source note, else "Note"
        QString when;  // relative time of occurredAt
        CloudInteraction note;
    };
    struct FollowUpRow {
        QString title;
        QString detail; // "You" or "Them", " · due " and the relative due date
    };

    std::optional<QString> notesHeading; // "Notes (<n>)"
    std::vector<NoteRow> notes;
    std::optional<QString> followUpsHeading; // "Follow-ups (<n>)"
    std::vector<FollowUpRow> followUps;

    static PersonRecords of(const QString& personId, const CloudStore& store);
};

} // namespace ringlore
