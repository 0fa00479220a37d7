/*
 * Reads a listing page's documents straight from the response bytes, keeping each document as a
 * view into the owned body and decoding a field only when asked, through TypedValueDecoder over
 * InPlaceJsonValue. The constructor splits the page with the strict reader; if that reader refuses
 * the body, readDocuments decodes the whole page through QJsonDocument into m_decoded instead.
 * forEachDocument serves either form through ListedFields: InPlaceFields over the views,
 * DecodedFields over the decoded documents. Wherever a name repeats, its last occurrence is the
 * one read.
 */
#include "account/ListedPage.h"

#include "account/FirestoreError.h"
#include "account/TypedValueDecoder.h"
#include "platform/JsonParser.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <algorithm>
#include <numeric>

namespace ringlore {

namespace {

using JsonParser::MemberText;

// A value as it stands in a text the strict reader checked, as TypedValueDecoder reads JSON
// values; the empty text is the undefined value.
class InPlaceJsonValue {
public:
    // A default value has an empty text and so is undefined; member() and lastValue give this for
    // a missing name.
    InPlaceJsonValue() = default;
    explicit InPlaceJsonValue(QByteArrayView text) : m_text(text) {}

    bool isUndefined() const { return m_text.isEmpty(); }
    bool isObject() const { return startsWith('{'); }
    bool isArray() const { return startsWith('['); }
    bool isString() const { return startsWith('"'); }
    bool isBool() const { return startsWith('t') || startsWith('f'); }
    // Number texts begin with '-' or a digit, and the empty text is tested first because front()
    // needs a character. A "null" text fits no predicate and reaches PlainValue as null through
    // toJsonValue.
    bool isDouble() const
    {
        return !isUndefined() &&
               (startsWith('-') || (m_text.front() >= '0' && m_text.front() <= '9'));
    }
    // A text that does not read as a JSON string gives the empty string.
    QString toString() const { return JsonParser::stringValue(m_text).value_or(QString()); }
    bool toBool() const { return startsWith('t'); }
    double toDouble() const { return toJsonValue().toDouble(); }
    qint64 toInteger() const { return toJsonValue().toInteger(); }
    QByteArrayView text() const { return m_text; }
    QJsonValue toJsonValue() const
    {
        return JsonParser::parse(m_text).value_or(QJsonValue(QJsonValue::Undefined));
    }

    InPlaceJsonValue member(QLatin1StringView name) const
    {
        if (!isObject())
            return {};
        return InPlaceJsonValue(
            JsonParser::checkedMemberValue(m_text, name).value_or(QByteArrayView()));
    }

    template <typename F> void forEachMember(F f) const
    {
        if (!isObject())
            return;
        std::vector<MemberText> members;
        JsonParser::checkedMemberTexts(m_text, members);
        std::vector<std::pair<QString, QByteArrayView>> named;
        named.reserve(members.size());
        for (const MemberText& member : members)
            named.emplace_back(JsonParser::memberName(member.name), member.value);
        // A repeated name counts once, with its last value.
        std::vector<std::size_t> order(named.size());
        std::iota(order.begin(), order.end(), std::size_t(0));
        // The stable sort keeps equal names in source order, so the last of each run is the last
        // occurrence. Example: a=1, b=2, a=3 sorts to indices 0, 2, 1; index 0 is skipped because
        // the next has the same name, then a=3 and b=2 are passed, in name order.
        std::stable_sort(order.begin(), order.end(), [&named](std::size_t a, std::size_t b) {
            return named[a].first < named[b].first;
        });
        for (std::size_t i = 0; i < order.size(); ++i) {
            if (i + 1 < order.size() && named[order[i]].first == named[order[i + 1]].first)
                continue;
            f(named[order[i]].first, InPlaceJsonValue(named[order[i]].second));
        }
    }

    std::vector<InPlaceJsonValue> elements() const
    {
        std::vector<QByteArrayView> texts;
        if (isArray())
            JsonParser::checkedElementTexts(m_text, texts);
        return std::vector<InPlaceJsonValue>(texts.begin(), texts.end());
    }

private:
    bool startsWith(char c) const { return !m_text.isEmpty() && m_text.front() == c; }

    QByteArrayView m_text;
};

using Decoder = TypedValueDecoder<InPlaceJsonValue>;

// The last member of that name, or none.
const MemberText* lastMember(const std::vector<MemberText>& members, QLatin1StringView name)
{
    // Searching from the back finds the last occurrence of a repeated name first.
    const auto found = std::find_if(members.rbegin(), members.rend(), [name](const MemberText& m) {
        return JsonParser::nameIs(m.name, name);
    });
    return found == members.rend() ? nullptr : &*found;
}

InPlaceJsonValue lastValue(const std::vector<MemberText>& members, QLatin1StringView name)
{
    const MemberText* member = lastMember(members, name);
    return member ? InPlaceJsonValue(member->value) : InPlaceJsonValue();
}

// A document's fields as they stand in the page.
class InPlaceFields final : public ListedFields {
public:
    // Only a reference is held, so the instance is usable only while that list is unchanged;
    // forEachDocument refills it for each document.
    explicit InPlaceFields(const std::vector<MemberText>& members) : m_members(members) {}

    std::optional<PlainValue> value(QLatin1StringView name) const override
    {
        return Decoder().decode(lastValue(m_members, name));
    }

    // As FirestoreDoc keeps them: an array or map in which a value lost its kind is decoded
    // again, keeping the kinds.
    std::optional<PlainValue> rewritable(QLatin1StringView name) const override
    {
        // Example: a map field holding a timestampValue decodes plainly to a map with the
        // timestamp as text and lost() of 1, so it is decoded again with kinds kept. A top-level
        // timestamp is lost too, but it is neither list nor map and stays text.
        const InPlaceJsonValue listed = lastValue(m_members, name);
        Decoder plain;
        std::optional<PlainValue> decoded = plain.decode(listed);
        if (decoded && plain.lost() != 0 && (decoded->asList() || decoded->asMap()))
            return Decoder(true).decode(listed);
        return decoded;
    }

private:
    const std::vector<MemberText>& m_members;
};

} // namespace

ListedPage::ListedPage(QByteArray body) : m_body(std::move(body))
{
    std::vector<MemberText> members;
    // A refusal here means the strict reader does not take the body; readDocuments then decodes it
    // whole and throws if it is not JSON or not an object.
    if (!JsonParser::memberTexts(m_body, members)) {
        m_decoded.emplace();
        m_nextPageToken = readDocuments(m_body, *m_decoded);
        return;
    }
    const InPlaceJsonValue documents = lastValue(members, QLatin1StringView("documents"));
    // elements() is empty when "documents" is missing or not an array, so such a page lists
    // nothing.
    const std::vector<InPlaceJsonValue> listed = documents.elements();
    // A list holding anything but objects lists nothing.
    if (std::all_of(listed.begin(), listed.end(), [](const auto& d) { return d.isObject(); })) {
        for (const InPlaceJsonValue& document : listed)
            m_documents.push_back(document.text());
    }
    const InPlaceJsonValue next = lastValue(members, QLatin1StringView("nextPageToken"));
    // An empty or non-string token leaves nextPageToken unset, marking the last page, as
    // readDocuments does.
    if (next.isString()) {
        QString token = next.toString();
        if (!token.isEmpty())
            m_nextPageToken = std::move(token);
    }
}

void ListedPage::forEachDocument(const Visit& visit) const
{
    if (m_decoded) {
        for (const FirestoreDoc& doc : *m_decoded)
            visit(doc.id, DecodedFields(doc));
        return;
    }
    // Both vectors are reused from document to document, so the fields handed to visit stay valid
    // only until visit returns.
    std::vector<MemberText> members;
    std::vector<MemberText> fields;
    for (const QByteArrayView document : m_documents) {
        JsonParser::checkedMemberTexts(document, members);
        const InPlaceJsonValue name = lastValue(members, QLatin1StringView("name"));
        const QString id = name.isString() ? FirestoreDoc::idFromName(name.toString()) : QString();
        // It is cleared because it is refilled only when the document has a fields object;
        // otherwise the previous document's fields would be visited again.
        fields.clear();
        const InPlaceJsonValue listed = lastValue(members, QLatin1StringView("fields"));
        if (listed.isObject())
            JsonParser::checkedMemberTexts(listed.text(), fields);
        visit(id, InPlaceFields(fields));
    }
}

std::optional<QString> ListedPage::readDocuments(const QByteArray& body,
                                                 std::vector<FirestoreDoc>& docs)
{
    QJsonParseError parseError;
    const QJsonDocument doc =
        QJsonDocument::fromJson(JsonParser::withU_FEFFEscaped(body), &parseError);
    // A parse failure throws JsonError with Qt's message; JSON that is not an object throws
    // FirestoreError.
    if (parseError.error != QJsonParseError::NoError)
        throw JsonError(parseError.errorString());
    if (!doc.isObject())
        throw FirestoreError::network(QStringLiteral("bad response"));
    const QJsonObject page = doc.object();
    const QJsonArray documents = page.value(QLatin1String("documents")).toArray();
    // As in the constructor, a single non-object entry means the page lists no documents, and docs
    // is left as it was.
    const bool allObjects = std::all_of(documents.begin(), documents.end(),
                                        [](const QJsonValue& v) { return v.isObject(); });
    if (allObjects) {
        for (const QJsonValue& document : documents)
            docs.push_back(FirestoreDoc::fromJson(document.toObject()));
    }
    // toString gives the empty string for a missing or non-string token, and that counts as the
    // last page.
    const QString next = page.value(QLatin1String("nextPageToken")).toString();
    if (next.isEmpty())
        return std::nullopt;
    return next;
}

} // namespace ringlore
