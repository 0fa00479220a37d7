#pragma once

#include "account/PlainValue.h"

#include <QDateTime>
#include <QString>

namespace ringlore {

// The id of the interaction document of a call uploaded from this Mac: "mac_" + its call id.
QString callDocumentId(const QString& callId);

// The interaction document of a call uploaded from this Mac, as its 18 fields, from a
// PendingCall's direction, address, occurredAt and durationSec. Both writers use it: the
// sync engine's upload and CloudStore::saveCall for a call not uploaded yet. personId is
// empty for the caller to fill; createdAt is written unchanged. The call id belongs in
// the document id (callDocumentId), never in a field.
PlainValue::Map callInteractionFields(const QString& direction, const QString& address,
                                      const QDateTime& occurredAt, qint64 durationSec,
                                      const QString& createdAt);

} // namespace ringlore
