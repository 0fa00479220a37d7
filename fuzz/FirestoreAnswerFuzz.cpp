// Firestore answers from outside: any JSON text as a listing page, a typed value and an error
// body. None may crash, and a value kept for writing back must read back the same once
// written (an empty list entry is written as the null value).
#include "account/FirestoreClient.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <cstdlib>

using namespace ringlore;

namespace {

// The value as encodeValue writes it: empty list entries become the null value.
PlainValue asWritten(const PlainValue& value)
{
    if (const PlainValue::List* list = value.asList()) {
        PlainValue::List written;
        for (const std::optional<PlainValue>& entry : *list)
            written.emplace_back(entry ? asWritten(*entry) : PlainValue());
        return written;
    }
    if (const PlainValue::Map* map = value.asMap()) {
        PlainValue::Map written;
        for (const auto& [key, entry] : *map)
            written.emplace(key, asWritten(entry));
        return written;
    }
    return value;
}

void checkWritesBack(const std::optional<PlainValue>& value)
{
    if (!value)
        return;
    const std::optional<PlainValue> back =
        FirestoreClient::decodeKeepingTypes(FirestoreClient::encodeValue(*value));
    if (!back || *back != asWritten(*value))
        std::abort();
}

void checkDocument(const QJsonObject& listed)
{
    const FirestoreDoc doc = FirestoreDoc::fromJson(listed);
    for (const auto& [name, value] : doc.fields) {
        const std::optional<PlainValue> rewritable = doc.rewritableField(name);
        if (!rewritable)
            std::abort();
        checkWritesBack(rewritable);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray body(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    FirestoreClient::errorForResponse(body, 400);
    const QJsonDocument json = QJsonDocument::fromJson(body);
    if (json.isArray()) {
        checkWritesBack(FirestoreClient::decodeKeepingTypes(json.array()));
        return 0;
    }
    if (!json.isObject())
        return 0;
    const QJsonObject object = json.object();
    FirestoreClient::decodeValue(object);
    checkWritesBack(FirestoreClient::decodeKeepingTypes(object));
    checkDocument(object);
    for (const QJsonValue& listed : object.value(QLatin1String("documents")).toArray())
        checkDocument(listed.toObject());
    return 0;
}
