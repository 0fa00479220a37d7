/*
 * Gathers listed documents into the three record lists: fromPage turns each document of one page
 * into a record through add, which skips deleted ones. inDisplayOrder then joins the pages and
 * reorders every list by index orders from RecordOrder. interactionLinks is kept index for index
 * with interactions at both steps, since add pushes both together and the same order is applied to
 * both.
 */
#include "records/CloudLists.h"

#include "records/RecordOrder.h"

#include <iterator>

using namespace Qt::StringLiterals;

namespace ringlore {

namespace {

// Moves rather than copies from's elements onto the end of to; from keeps its size but its
// elements are left moved-from.
template <typename T> void moveAppend(std::vector<T>& to, std::vector<T>& from)
{
    to.insert(to.end(), std::make_move_iterator(from.begin()), std::make_move_iterator(from.end()));
}

// All the pages' records in one set of lists, in page order.
CloudLists joined(std::vector<CloudLists> pages)
{
    CloudLists all;
    // Sizes are summed first so each list is reserved once; interactionLinks holds one entry per
    // interaction, so it takes the interactions' count.
    std::size_t people = 0, interactions = 0, commitments = 0;
    for (const CloudLists& page : pages) {
        people += page.people.size();
        interactions += page.interactions.size();
        commitments += page.commitments.size();
    }
    all.people.reserve(people);
    all.interactions.reserve(interactions);
    all.interactionLinks.reserve(interactions);
    all.commitments.reserve(commitments);
    for (CloudLists& page : pages) {
        moveAppend(all.people, page.people);
        moveAppend(all.interactions, page.interactions);
        moveAppend(all.interactionLinks, page.interactionLinks);
        moveAppend(all.commitments, page.commitments);
    }
    return all;
}

// A links field that is missing or not a list gives nothing; add still pushes that nothing, so the
// slot lines up with its interaction.
std::optional<PlainValue::List> listedLinks(const ListedFields& fields)
{
    std::optional<PlainValue> links = fields.rewritable("links"_L1);
    if (!links || !links->asList())
        return std::nullopt;
    return *links->asList();
}

} // namespace

QString CloudLists::name(Collection collection)
{
    switch (collection) {
    case Collection::people:
        return QStringLiteral("people");
    case Collection::interactions:
        return QStringLiteral("interactions");
    case Collection::commitments:
        return QStringLiteral("commitments");
    }
    // Reached only for a value outside the enum, giving an empty name.
    return {};
}

CloudLists CloudLists::fromPage(Collection collection, const ListedPage& page)
{
    CloudLists lists;
    page.forEachDocument([&lists, collection](const QString& id, const ListedFields& fields) {
        lists.add(collection, id, fields);
    });
    return lists;
}

void CloudLists::add(Collection collection, const QString& id, const ListedFields& fields)
{
    switch (collection) {
    case Collection::people:
        if (CloudPerson person = CloudPerson::fromFields(id, fields); !person.isDeleted)
            people.push_back(std::move(person));
        break;
    case Collection::interactions:
        if (CloudInteraction interaction = CloudInteraction::fromFields(id, fields);
            !interaction.isDeleted) {
            interactions.push_back(std::move(interaction));
            interactionLinks.push_back(listedLinks(fields));
        }
        break;
    case Collection::commitments:
        if (CloudCommitment commitment = CloudCommitment::fromFields(id, fields);
            !commitment.isDeleted)
            commitments.push_back(std::move(commitment));
        break;
    }
}

CloudLists CloudLists::inDisplayOrder(std::vector<CloudLists> pages, const QLocale& locale)
{
    CloudLists all = joined(std::move(pages));
    const std::vector<std::size_t> people = peopleOrder(all.people, locale);
    // Computed once and applied to both interactions and interactionLinks, so link i still belongs
    // to interaction i after ordering.
    const std::vector<std::size_t> interactions = interactionOrder(all.interactions);
    const std::vector<std::size_t> commitments = commitmentOrder(all.commitments);
    CloudLists ordered;
    ordered.people = inOrder(std::move(all.people), people);
    ordered.interactions = inOrder(std::move(all.interactions), interactions);
    ordered.interactionLinks = inOrder(std::move(all.interactionLinks), interactions);
    ordered.commitments = inOrder(std::move(all.commitments), commitments);
    return ordered;
}

} // namespace ringlore
