#include "records/CloudCommitment.h"

#include "records/DocumentFields.h"

namespace ringlore {

CloudCommitment CloudCommitment::fromDocument(const FirestoreDoc& doc)
{
    const PlainValue::Map& f = doc.fields;
    CloudCommitment commitment;
    commitment.id = doc.id;
    commitment.personId = textOrEmpty(f, QStringLiteral("personId"));
    commitment.title = textOrEmpty(f, QStringLiteral("title"));
    commitment.status = textOrEmpty(f, QStringLiteral("status"));
    commitment.direction = textOrEmpty(f, QStringLiteral("direction"));
    commitment.dueAt = textField(f, QStringLiteral("dueAt"));
    commitment.callbackNumber = textOrEmpty(f, QStringLiteral("callbackNumber"));
    commitment.completedAt = textField(f, QStringLiteral("completedAt"));
    commitment.isDeleted = boolOrFalse(f, QStringLiteral("isDeleted"));
    commitment.createdAt = textField(f, QStringLiteral("createdAt"));
    return commitment;
}

} // namespace ringlore
