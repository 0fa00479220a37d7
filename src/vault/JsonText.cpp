#include "vault/JsonText.h"

#include "platform/JsonParser.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>

namespace ringlore::JsonText {

namespace {

QString compactText(QByteArrayView valueText)
{
    return QString::fromUtf8(JsonParser::compact(valueText));
}

} // namespace

std::optional<std::vector<Member>> objectMembers(const QString& text)
{
    const QByteArray utf8 = text.toUtf8();
    std::vector<JsonParser::MemberText> texts;
    if (!JsonParser::memberTexts(utf8, texts))
        return std::nullopt;
    std::vector<Member> members;
    members.reserve(texts.size());
    for (const JsonParser::MemberText& member : texts) {
        // The name with the quotation marks that stand around it in the text.
        const QByteArrayView literal(member.name.data() - 1, member.name.size() + 2);
        members.push_back({JsonParser::memberName(member.name), QString::fromUtf8(literal),
                           compactText(member.value)});
    }
    return members;
}

void set(std::vector<Member>& members, const QString& name, const QString& value)
{
    const auto last = std::find_if(members.rbegin(), members.rend(),
                                   [&](const Member& m) { return m.name == name; });
    if (last == members.rend()) {
        members.push_back({name, quote(name), value});
        return;
    }
    last->value = value;
    // Earlier members of the name were hidden by the last one; they go.
    const auto kept = std::prev(last.base());
    members.erase(
        std::remove_if(members.begin(), kept, [&](const Member& m) { return m.name == name; }),
        kept);
}

QString objectText(const std::vector<Member>& members)
{
    QString out = QStringLiteral("{");
    for (const Member& m : members) {
        if (out.size() > 1)
            out += u',';
        out += m.nameText;
        out += u':';
        out += m.value;
    }
    out += u'}';
    return out;
}

QString quote(const QString& text)
{
    // Compact JSON holds slashes only inside strings; the brackets of the array go.
    const QByteArray array =
        QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact).replace("/", "\\/");
    return QString::fromUtf8(array.mid(1, array.size() - 2));
}

namespace {

QByteArray indentation(int depth)
{
    return QByteArray(depth * 4, ' ');
}

} // namespace

PrettyObject::PrettyObject(QByteArray& out, int depth)
    : m_out(out), m_depth(depth), m_lead(",\n" + indentation(depth + 1))
{
    m_out += "{\n";
}

void PrettyObject::member(const QString& name)
{
    // The first member has no comma before it; its line break came with the bracket.
    m_out += QByteArrayView(m_lead).sliced(m_members++ > 0 ? 0 : 2);
    appendString(m_out, name);
    m_out += ": ";
}

void PrettyObject::close()
{
    if (m_members > 0)
        m_out += '\n';
    m_out.append(qsizetype(m_depth) * 4, ' ');
    m_out += '}';
}

void appendString(QByteArray& out, const QString& text)
{
    // Printable ASCII needs only quotation marks and backslashes escaped; anything else goes
    // through the writer itself.
    const bool printable = std::all_of(text.begin(), text.end(), [](QChar c) {
        return c.unicode() >= 0x20 && c.unicode() < 0x7F;
    });
    if (!printable) {
        const QByteArray array = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
        out += QByteArrayView(array).sliced(1, array.size() - 2);
        return;
    }
    // Room for every character escaped; what is not used is cut off. The text grows by
    // whole strings, so its room doubles rather than growing by each.
    const qsizetype start = out.size();
    const qsizetype room = start + 2 * text.size() + 2;
    if (out.capacity() < room)
        out.reserve(std::max(room, 2 * out.capacity()));
    out.resize(room);
    char* write = out.data() + start;
    *write++ = '"';
    for (const QChar c : text) {
        if (c == u'"' || c == u'\\')
            *write++ = '\\';
        *write++ = char(c.unicode());
    }
    *write++ = '"';
    out.truncate(write - out.constData());
}

void appendValue(QByteArray& out, const QJsonValue& value, int depth)
{
    if (value.isObject() || value.isArray()) {
        QJsonDocument document;
        if (value.isObject())
            document.setObject(value.toObject());
        else
            document.setArray(value.toArray());
        QByteArray text = document.toJson(QJsonDocument::Indented);
        text.chop(1); // the final line break
        out += text.replace("\n", "\n" + indentation(depth));
        return;
    }
    const QByteArray array = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    out += QByteArrayView(array).sliced(1, array.size() - 2);
}

} // namespace ringlore::JsonText
