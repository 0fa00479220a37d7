// Firestore answers from outside: any JSON text as a listing page, a typed value and an error
// body. None may crash, a value kept for writing back must read back the same once written
// (an empty list entry is written as the null value), and a page read in place must read as
// it reads decoded whole.
#include "account/FirestoreClient.h"
#include "account/ListedPage.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <algorithm>
#include <cstdlib>
#include <vector>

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

// The ASCII names of the fields of the page's documents.
std::vector<QByteArray> fieldNames(const QJsonObject& page)
{
    std::vector<QByteArray> names;
    for (const QJsonValue& listed : page.value(QLatin1String("documents")).toArray()) {
        const QJsonObject fields = listed.toObject().value(QLatin1String("fields")).toObject();
        for (auto it = fields.begin(); it != fields.end(); ++it) {
            const QByteArray name = it.key().toLatin1();
            if (std::all_of(name.begin(), name.end(), [](char c) { return c > 0; }))
                names.push_back(name);
        }
    }
    return names;
}

void checkReadInPlace(const QByteArray& body, const std::vector<QByteArray>& names)
{
    std::vector<FirestoreDoc> docs;
    std::optional<QString> token;
    std::optional<ListedPage> page;
    bool decodedFails = false;
    bool inPlaceFails = false;
    try {
        token = ListedPage::readDocuments(body, docs);
    } catch (const std::exception&) {
        decodedFails = true;
    }
    try {
        page.emplace(body);
    } catch (const std::exception&) {
        inPlaceFails = true;
    }
    if (decodedFails != inPlaceFails)
        std::abort();
    if (decodedFails)
        return;
    if (page->nextPageToken() != token)
        std::abort();
    std::size_t read = 0;
    page->forEachDocument([&](const QString& id, const ListedFields& fields) {
        if (read == docs.size() || id != docs[read].id)
            std::abort();
        const DecodedFields decoded(docs[read++]);
        for (const QByteArray& name : names) {
            const QLatin1StringView asked(name);
            if (fields.value(asked) != decoded.value(asked) ||
                fields.rewritable(asked) != decoded.rewritable(asked))
                std::abort();
        }
    });
    if (read != docs.size())
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray body(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    FirestoreClient::errorForResponse(body, 400);
    const QJsonDocument json = QJsonDocument::fromJson(body);
    checkReadInPlace(body, fieldNames(json.object()));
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
