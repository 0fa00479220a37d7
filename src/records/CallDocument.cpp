/*
 * Builds the id and the field map of the cloud interaction document for a call uploaded from this
 * Mac. The dates go through storedDateText, and the fixed fields mark a phone call from the Mac
 * sync.
 */
#include "records/CallDocument.h"

#include "records/StoredDate.h"

namespace ringlore {

QString callDocumentId(const QString& callId)
{
    return QStringLiteral("mac_") + callId;
}

PlainValue::Map callInteractionFields(const QString& direction, const QString& address,
                                      const QDateTime& occurredAt, qint64 durationSec,
                                      const QString& createdAt)
{
    // The start doubles as the document's occurredAt, so callStartedAt and occurredAt always hold
    // the same text.
    const QString startedAt = storedDateText(occurredAt);
    // A duration too long to add to a date leaves the end empty.
    const QString endedAt = storedDateText(occurredAt.addSecs(durationSec));
    // personId and the descriptive texts start empty and isDeleted false; durationSec is stored as
    // a number, e.g. 90 for a call whose end is 90 seconds after its start.
    return {
        {QStringLiteral("personId"), QString()},
        {QStringLiteral("channel"), QStringLiteral("phone")},
        {QStringLiteral("callDirection"), direction},
        {QStringLiteral("callSource"), QStringLiteral("macSync")},
        {QStringLiteral("phoneNumber"), address},
        {QStringLiteral("deviceContactName"), QString()},
        {QStringLiteral("callStartedAt"), startedAt},
        {QStringLiteral("callEndedAt"), endedAt},
        {QStringLiteral("callDurationSeconds"), durationSec},
        {QStringLiteral("occurredAt"), startedAt},
        {QStringLiteral("createdAt"), createdAt},
        {QStringLiteral("summary"), QString()},
        {QStringLiteral("sourceNote"), QString()},
        {QStringLiteral("location"), QString()},
        {QStringLiteral("audioUrl"), QString()},
        {QStringLiteral("audioSource"), QString()},
        {QStringLiteral("audioLanguage"), QString()},
        {QStringLiteral("isDeleted"), false},
    };
}

} // namespace ringlore
