#include "vault/JsonText.h"

#include "vault/JsonParser.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>

namespace ringlore::JsonText {

namespace {

bool isSpace(QChar c)
{
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r';
}

// The text without white space outside strings.
QString compact(QStringView text)
{
    QString out;
    out.reserve(text.size());
    bool inString = false;
    bool escaped = false;
    for (const QChar c : text) {
        if (inString) {
            if (escaped)
                escaped = false;
            else if (c == u'\\')
                escaped = true;
            else if (c == u'"')
                inString = false;
        } else if (isSpace(c)) {
            continue;
        } else {
            inString = c == u'"';
        }
        out += c;
    }
    return out;
}

// Steps through text that is known to be valid JSON.
class Scanner {
public:
    explicit Scanner(const QString& text) : m_text(text) {}

    // Steps over the character c, after any white space; false when another one stands there.
    bool take(QChar c)
    {
        while (m_at < m_text.size() && isSpace(m_text[m_at]))
            ++m_at;
        if (m_at >= m_text.size() || m_text[m_at] != c)
            return false;
        ++m_at;
        return true;
    }

    // The string literal that starts here, after any white space.
    QString string()
    {
        take(u'"');
        const qsizetype start = m_at - 1;
        for (; m_at < m_text.size() && m_text[m_at] != u'"'; ++m_at)
            if (m_text[m_at] == u'\\')
                ++m_at;
        ++m_at;
        return m_text.mid(start, m_at - start);
    }

    // The text of the value that starts here, compact. It ends before the comma or the
    // closing bracket that follows it.
    QString value()
    {
        const qsizetype start = m_at;
        int depth = 0;
        bool inString = false;
        for (; m_at < m_text.size(); ++m_at) {
            const QChar c = m_text[m_at];
            if (inString) {
                if (c == u'\\')
                    ++m_at;
                else if (c == u'"')
                    inString = false;
            } else if (c == u'"') {
                inString = true;
            } else if (c == u'{' || c == u'[') {
                ++depth;
            } else if (c == u'}' || c == u']') {
                if (depth-- == 0)
                    break;
            } else if (c == u',' && depth == 0) {
                break;
            }
        }
        return compact(QStringView(m_text).mid(start, m_at - start));
    }

private:
    const QString& m_text;
    qsizetype m_at = 0;
};

// Valid JSON text whose value starts with the given bracket.
bool isValid(const QString& text, QChar bracket)
{
    const qsizetype first = std::find_if_not(text.begin(), text.end(), isSpace) - text.begin();
    return first < text.size() && text[first] == bracket && JsonParser::isValid(text.toUtf8());
}

} // namespace

std::optional<std::vector<Member>> objectMembers(const QString& text)
{
    if (!isValid(text, u'{'))
        return std::nullopt;
    Scanner scan(text);
    std::vector<Member> members;
    scan.take(u'{');
    if (scan.take(u'}'))
        return members;
    do {
        QString nameText = scan.string();
        scan.take(u':');
        QString value = scan.value();
        QString name = stringValue(nameText).value_or(QString());
        members.push_back({std::move(name), std::move(nameText), std::move(value)});
    } while (scan.take(u','));
    return members;
}

std::optional<std::vector<QString>> arrayElements(const QString& text)
{
    if (!isValid(text, u'['))
        return std::nullopt;
    Scanner scan(text);
    std::vector<QString> elements;
    scan.take(u'[');
    if (scan.take(u']'))
        return elements;
    do
        elements.push_back(scan.value());
    while (scan.take(u','));
    return elements;
}

const Member* find(const std::vector<Member>& members, QStringView name)
{
    for (auto it = members.rbegin(); it != members.rend(); ++it)
        if (it->name == name)
            return &*it;
    return nullptr;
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

std::optional<QString> stringValue(const QString& valueText)
{
    if (!valueText.startsWith(u'"'))
        return std::nullopt;
    if (!valueText.contains(u'\\'))
        return valueText.mid(1, valueText.size() - 2);
    return JsonParser::parse(valueText.toUtf8()).value_or(QJsonValue()).toString();
}

namespace {

QByteArray indentation(int depth)
{
    return QByteArray(depth * 4, ' ');
}

} // namespace

PrettyObject::PrettyObject(QByteArray& out, int depth) : m_out(out), m_depth(depth)
{
    m_out += "{\n";
}

void PrettyObject::member(const QString& name)
{
    if (m_members++ > 0)
        m_out += ",\n";
    m_out.append(qsizetype(m_depth + 1) * 4, ' ');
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
