/*
 * Extends the editor fixture with data for the person and note screens. One helper builds a person
 * with every field filled, including a labelled and an unlabelled phone. Another seeds that
 * person's notes and follow-ups and reloads the store so they show. A third collects the
 * accessible names of the child widgets of one type.
 */
#pragma once

#include "ui/common/EditorFixture.h"

#include <QStringList>
#include <QWidget>

namespace ringlore::test {

// The person and note screens over the store, with a person and records to show.
class DetailViewTest : public EditorFixture {
protected:
    // One phone carries a label and the other carries none, and the email has no label, so screens
    // face both the labelled and the unlabelled case.
    static CloudPerson ann()
    {
        CloudPerson p;
        p.id = "P1";
        p.firstName = "Ann";
        p.lastName = "Lee";
        p.jobTitle = "Architect";
        p.company = "Acme";
        p.phones = {{"+1 555 0100", QStringLiteral("mobile")}, {"+1 555 0199", std::nullopt}};
        p.emails = {{"ann@example.org", std::nullopt}};
        p.notes = "Met at the fair.";
        return p;
    }

    void seedRecords()
    {
        // N1 has a summary and a date, while N2 has only a source note, so both note shapes
        // appear. Likewise F1 is open and F2 is done.
        put("interactions", "N1",
            {{"personId", text("P1")},
             {"summary", text("Lunch")},
             {"occurredAt", text("2024-04-30T12:00:00.000Z")}});
        put("interactions", "N2", {{"personId", text("P1")}, {"sourceNote", text("A letter")}});
        put("commitments", "F1",
            {{"personId", text("P1")}, {"title", text("Send the deck")}, {"status", text("open")}});
        put("commitments", "F2",
            {{"personId", text("P1")}, {"title", text("Old")}, {"status", text("done")}});
        // Without the reload the store would not hold the records just put.
        runTask(store->reload());
    }

    // Collects the names in findChildren order, which searches the whole subtree under root and
    // not only its direct children.
    template <typename W> static QStringList names(QWidget* root)
    {
        QStringList found;
        for (W* w : root->findChildren<W*>())
            found << w->accessibleName();
        return found;
    }
};

} // namespace ringlore::test
