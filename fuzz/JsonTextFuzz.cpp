// The JSON reader and the record rewriting built on it, over any text. None may crash;
// reading must agree with checking, a value must read back the same after QJsonDocument
// writes it, and a record rewritten member by member must read as the same object.
#include "platform/JsonParser.h"
#include "vault/JsonText.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cstdlib>

using namespace ringlore;

namespace {

QByteArray written(const QJsonValue& value)
{
    return value.isObject() ? QJsonDocument(value.toObject()).toJson()
                            : QJsonDocument(value.toArray()).toJson();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const std::optional<QJsonValue> value = JsonParser::parse(bytes);
    // The walk that only checks the text takes exactly the objects and arrays that parse.
    std::vector<JsonParser::MemberText> members;
    std::vector<QByteArrayView> elements;
    if ((JsonParser::memberTexts(bytes, members) || JsonParser::elementTexts(bytes, elements)) !=
        (value && (value->isObject() || value->isArray())))
        std::abort();
    // On text as QJsonDocument writes it, the two readers agree (QJsonDocument told to keep a
    // U+FEFF that starts a string, which it drops otherwise).
    if (value && (value->isObject() || value->isArray())) {
        const QByteArray canonical = written(*value);
        const QJsonDocument qt = QJsonDocument::fromJson(JsonParser::withU_FEFFEscaped(canonical));
        const std::optional<QJsonValue> ours = JsonParser::parse(canonical);
        const QJsonValue theirs = qt.isObject() ? QJsonValue(qt.object()) : QJsonValue(qt.array());
        if (!ours || *ours != theirs)
            std::abort();
    }

    const QString text = QString::fromUtf8(bytes);
    if (const auto members = JsonText::objectMembers(text)) {
        const QString rewritten = JsonText::objectText(*members);
        const auto before = JsonParser::parse(text.toUtf8());
        const auto after = JsonParser::parse(rewritten.toUtf8());
        if (!after || !before || written(*after) != written(*before))
            std::abort();
        std::vector<JsonText::Member> edited = *members;
        JsonText::set(edited, QStringLiteral("id"), JsonText::quote(text));
        const auto withId = JsonParser::parse(JsonText::objectText(edited).toUtf8());
        if (!withId || withId->toObject().value(QLatin1StringView("id")).toString() != text)
            std::abort();
    }
    return 0;
}
