/*
 * Turns a commitment document into a CloudCommitment: fromDocument decodes the Firestore document
 * and passes it, with its id, to fromFields, which reads each field by name through the
 * DocumentFields helpers.
 */
#include "records/CloudCommitment.h"

#include "records/DocumentFields.h"

using namespace Qt::StringLiterals;

namespace ringlore {

CloudCommitment CloudCommitment::fromDocument(const FirestoreDoc& doc)
{
    return fromFields(doc.id, DecodedFields(doc));
}

CloudCommitment CloudCommitment::fromFields(const QString& id, const ListedFields& f)
{
    CloudCommitment commitment;
    commitment.id = id;
    commitment.personId = textOrEmpty(f, "personId"_L1);
    commitment.title = textOrEmpty(f, "title"_L1);
    commitment.status = textOrEmpty(f, "status"_L1);
    commitment.direction = textOrEmpty(f, "direction"_L1);
    // The three dates stay optional, so an absent date is told apart from an empty one.
    commitment.dueAt = textField(f, "dueAt"_L1);
    commitment.callbackNumber = textOrEmpty(f, "callbackNumber"_L1);
    commitment.completedAt = textField(f, "completedAt"_L1);
    commitment.isDeleted = boolOrFalse(f, "isDeleted"_L1);
    commitment.createdAt = textField(f, "createdAt"_L1);
    return commitment;
}

} // namespace ringlore
