#pragma once

#include "account/ListedPage.h"
#include "account/PlainValue.h"
#include "records/CloudCommitment.h"
#include "records/CloudInteraction.h"
#include "records/CloudPerson.h"

#include <QLocale>
#include <QString>
#include <optional>
#include <vector>

namespace ringlore {

// The store's three lists: the records of the account's documents that are not deleted.
// Made from listing pages and put in display order off the main thread; plain values, so
// they may move between threads.
struct CloudLists {
    enum class Collection { people, interactions, commitments };

    std::vector<CloudPerson> people;
    std::vector<CloudInteraction> interactions;
    // Each interaction's "links" field as listed, when it is an array, with timestamp,
    // reference, bytes and geo-point values kept typed for writing back; index for index.
    std::vector<std::optional<PlainValue::List>> interactionLinks;
    std::vector<CloudCommitment> commitments;

    static QString name(Collection collection);

    // The records of one listing page of the collection, in listing order.
    static CloudLists fromPage(Collection collection, const ListedPage& page);
    // The records of the pages, in page order, each list then put in its display order
    // (people's names compared in the locale).
    static CloudLists inDisplayOrder(std::vector<CloudLists> pages, const QLocale& locale);

private:
    void add(Collection collection, const QString& id, const ListedFields& fields);
};

} // namespace ringlore
