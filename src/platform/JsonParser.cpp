#include "platform/JsonParser.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string_view>
#include <utility>
#include <vector>

namespace ringlore::JsonParser {

namespace {

constexpr int maxDepth = 1024;

bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

int hexValue(char c)
{
    if (isDigit(c))
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// The length of the UTF-8 sequence of one character at p, with the character in cp; 0 for
// an overlong, surrogate, out-of-range or cut-off sequence.
int decodeUtf8(const char* p, const char* end, char32_t& cp)
{
    const auto lead = static_cast<unsigned char>(*p);
    const int length = (lead & 0xE0) == 0xC0   ? 2
                       : (lead & 0xF0) == 0xE0 ? 3
                       : (lead & 0xF8) == 0xF0 ? 4
                                               : 0;
    if (length == 0)
        return 0;
    constexpr char32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
    cp = lead & (0x7F >> length);
    if (end - p < length)
        return 0;
    for (int i = 1; i < length; ++i) {
        const auto next = static_cast<unsigned char>(p[i]);
        if ((next & 0xC0) != 0x80)
            return 0;
        cp = (cp << 6) | (next & 0x3F);
    }
    if (cp < least[length] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        return 0;
    return length;
}

// The unescaped quotation mark that ends the string whose content starts at `content`, or
// null.
const char* closingQuote(const char* content, const char* end)
{
    for (const char* at = content;;) {
        const auto* quote = static_cast<const char*>(std::memchr(at, '"', end - at));
        if (!quote)
            return nullptr;
        // Escaped when an odd number of backslashes stands before it.
        const char* slashes = quote;
        while (slashes > content && slashes[-1] == '\\')
            --slashes;
        if ((quote - slashes) % 2 == 0)
            return quote;
        at = quote + 1;
    }
}

using Members = std::vector<std::pair<QString, QJsonValue>>;

// Inserted in name order, the last of a repeated name only, each insertion appends.
QJsonObject objectOf(Members members)
{
    std::stable_sort(members.begin(), members.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    QJsonObject object;
    for (std::size_t i = 0; i < members.size(); ++i)
        if (i + 1 == members.size() || members[i + 1].first != members[i].first)
            object.insert(members[i].first, members[i].second);
    return object;
}

// Build false only checks the text.
template <bool Build> class Parser {
public:
    explicit Parser(QByteArrayView text) : m_at(text.data()), m_end(text.data() + text.size()) {}

    bool document(QJsonValue& out)
    {
        skipSpace();
        if (!value(out, 0))
            return false;
        skipSpace();
        return m_at == m_end;
    }

    // Replaces `members` with the members of the object that the whole text holds, names and
    // values as they stand in the text, checked on the way; false when the text is not one
    // valid JSON object.
    bool checkedMembers(std::vector<MemberText>& members)
    {
        members.clear();
        return wholeText('{', '}', [&] {
            if (m_at == m_end || *m_at != '"')
                return false;
            const char* nameStart = m_at + 1;
            QString unusedName;
            if (!string(unusedName))
                return false;
            const QByteArrayView name(nameStart, m_at - 1);
            skipSpace();
            if (!take(':'))
                return false;
            skipSpace();
            const std::optional<QByteArrayView> value = checkedValue();
            if (value)
                members.push_back({name, *value});
            return value.has_value();
        });
    }

    // The same for the elements of an array.
    bool checkedElements(std::vector<QByteArrayView>& elements)
    {
        elements.clear();
        return wholeText('[', ']', [&] {
            const std::optional<QByteArrayView> value = checkedValue();
            if (value)
                elements.push_back(*value);
            return value.has_value();
        });
    }

    // The members of the object that starts here in text already checked, each value as it
    // stands in the text; with `nested`, also the members of each value that is an object,
    // read in the same walk (nothing for a value of another kind).
    std::vector<RawMember> members(std::vector<std::optional<std::vector<RawMember>>>* nested)
    {
        std::vector<RawMember> found;
        skipSpace();
        take('{');
        skipSpace();
        if (take('}'))
            return found;
        do {
            skipSpace();
            const char* nameStart = ++m_at;
            m_at = closingQuote(m_at, m_end) + 1;
            RawMember member{memberName(QByteArrayView(nameStart, m_at - 1)), {}};
            skipSpace();
            take(':');
            skipSpace();
            const char* start = m_at;
            if (nested && *m_at == '{') {
                nested->push_back(members(nullptr));
            } else {
                if (nested)
                    nested->push_back(std::nullopt);
                skipCheckedValue();
            }
            member.value = QByteArrayView(start, m_at);
            found.push_back(std::move(member));
            skipSpace();
        } while (take(','));
        skipSpace();
        take('}');
        return found;
    }

    // The members of the object that starts here in text already checked, as they stand in
    // the text.
    void memberViews(std::vector<MemberText>& members)
    {
        members.clear();
        // A braced list is evaluated in order: the name first.
        items('{', '}', [&] { members.push_back({checkedName(), skippedValue()}); });
    }

    // The value of the last member so named of the object that starts here in text already
    // checked.
    std::optional<QByteArrayView> lastMemberValue(QLatin1StringView name)
    {
        std::optional<QByteArrayView> found;
        items('{', '}', [&] {
            const bool named = nameIs(checkedName(), name);
            const QByteArrayView value = skippedValue();
            if (named)
                found = value;
        });
        return found;
    }

    // The same for the elements of an array.
    void elementViews(std::vector<QByteArrayView>& elements)
    {
        elements.clear();
        items('[', ']', [&] { elements.push_back(skippedValue()); });
    }

    // At the opening quotation mark.
    bool string(QString& out)
    {
        ++m_at;
        if constexpr (!Build) {
            // Checked in one pass up to the closing mark.
            char16_t* none = nullptr;
            for (;;) {
                m_at = plainAsciiEnd(m_at, m_end);
                if (m_at == m_end)
                    return false;
                if (*m_at == '"') {
                    ++m_at;
                    return true;
                }
                if (*m_at == '\\' ? !escape(none) : !utf8Character(m_end, none))
                    return false;
            }
        }
        // The closing mark first: the text has at most one UTF-16 unit per byte. Sized exactly,
        // as resize() would leave room to grow in every string kept.
        const char* close = closingQuote(m_at, m_end);
        if (!close)
            return false;
        char16_t* write = nullptr;
        if constexpr (Build) {
            out = QString(close - m_at, Qt::Uninitialized);
            write = reinterpret_cast<char16_t*>(out.data());
        }
        char16_t* const begin = write;
        while (m_at < close) {
            // Runs of plain ASCII are copied as they are.
            const char* run = plainAsciiEnd(m_at, close);
            if constexpr (Build)
                write = std::copy(reinterpret_cast<const unsigned char*>(m_at),
                                  reinterpret_cast<const unsigned char*>(run), write);
            m_at = run;
            if (m_at == close)
                break;
            if (*m_at == '\\') {
                if (!escape(write))
                    return false;
            } else if (!utf8Character(close, write)) {
                return false;
            }
        }
        ++m_at;
        if constexpr (Build)
            out.truncate(write - begin);
        return true;
    }

    bool atEnd() const { return m_at == m_end; }

private:
    template <bool> friend class Parser;

    // Whether the whole text is one object or array between `open` and `close`, with `item`
    // checking each of its members or elements, white space skipped around it.
    template <typename Item> bool wholeText(char open, char close, Item item)
    {
        skipSpace();
        if (!take(open))
            return false;
        skipSpace();
        if (!take(close)) {
            do {
                skipSpace();
                if (!item())
                    return false;
                skipSpace();
            } while (take(','));
            if (!take(close))
                return false;
        }
        skipSpace();
        return m_at == m_end;
    }

    // The text of the value that starts here, checked; nothing when it is not valid. The
    // value is inside the object or array of the whole text.
    std::optional<QByteArrayView> checkedValue()
    {
        const char* start = m_at;
        QJsonValue unused;
        if (!value(unused, 1))
            return std::nullopt;
        return QByteArrayView(start, m_at);
    }

    void skipSpace()
    {
        while (m_at < m_end && isSpace(*m_at))
            ++m_at;
    }

    bool take(char c)
    {
        if (m_at == m_end || *m_at != c)
            return false;
        ++m_at;
        return true;
    }

    // Steps over the members or elements between `open` and `close` in text already checked,
    // with `item` taking each, white space skipped around it.
    template <typename Item> void items(char open, char close, Item item)
    {
        skipSpace();
        take(open);
        skipSpace();
        if (take(close))
            return;
        do {
            skipSpace();
            item();
            skipSpace();
        } while (take(','));
    }

    // At a member's name in text already checked: the name as written, stepped over with the
    // colon after it.
    QByteArrayView checkedName()
    {
        const char* nameStart = ++m_at;
        m_at = closingQuote(m_at, m_end) + 1;
        const QByteArrayView name(nameStart, m_at - 1);
        skipSpace();
        take(':');
        skipSpace();
        return name;
    }

    // The text of the value that starts here in text already checked, stepped over.
    QByteArrayView skippedValue()
    {
        const char* start = m_at;
        skipCheckedValue();
        return QByteArrayView(start, m_at);
    }

    // Steps over the value that starts here in text already checked: strings from quotation
    // mark to quotation mark without reading what is between.
    void skipCheckedValue()
    {
        int depth = 0;
        do {
            const char c = *m_at++;
            if (c == '"') {
                m_at = closingQuote(m_at, m_end) + 1;
            } else if (c == '{' || c == '[') {
                ++depth;
            } else if (c == '}' || c == ']') {
                --depth;
            } else if (depth == 0) {
                // A number or a literal.
                while (m_at < m_end && !isSpace(*m_at) && *m_at != ',' && *m_at != '}' &&
                       *m_at != ']')
                    ++m_at;
            }
        } while (depth > 0);
    }

    bool value(QJsonValue& out, int depth)
    {
        if (m_at == m_end)
            return false;
        switch (*m_at) {
        case '{':
            return object(out, depth + 1);
        case '[':
            return array(out, depth + 1);
        case '"': {
            QString text;
            if (!string(text))
                return false;
            if constexpr (Build)
                out = QJsonValue(std::move(text));
            return true;
        }
        case 't':
            return literal("true", QJsonValue(true), out);
        case 'f':
            return literal("false", QJsonValue(false), out);
        case 'n':
            return literal("null", QJsonValue(QJsonValue::Null), out);
        default:
            return number(out);
        }
    }

    bool literal(std::string_view word, const QJsonValue& meaning, QJsonValue& out)
    {
        if (std::size_t(m_end - m_at) < word.size() || std::string_view(m_at, word.size()) != word)
            return false;
        m_at += word.size();
        if constexpr (Build)
            out = meaning;
        return true;
    }

    bool object(QJsonValue& out, int depth)
    {
        if (depth > maxDepth)
            return false;
        ++m_at;
        Members members;
        skipSpace();
        if (!take('}')) {
            do {
                skipSpace();
                QString name;
                QJsonValue member;
                if (m_at == m_end || *m_at != '"' || !string(name))
                    return false;
                skipSpace();
                if (!take(':'))
                    return false;
                skipSpace();
                if (!value(member, depth))
                    return false;
                if constexpr (Build)
                    members.emplace_back(std::move(name), std::move(member));
                skipSpace();
            } while (take(','));
            if (!take('}'))
                return false;
        }
        if constexpr (Build)
            out = objectOf(std::move(members));
        return true;
    }

    bool array(QJsonValue& out, int depth)
    {
        if (depth > maxDepth)
            return false;
        ++m_at;
        QJsonArray elements;
        skipSpace();
        if (!take(']')) {
            do {
                skipSpace();
                QJsonValue element;
                if (!value(element, depth))
                    return false;
                if constexpr (Build)
                    elements.append(element);
                skipSpace();
            } while (take(','));
            if (!take(']'))
                return false;
        }
        if constexpr (Build)
            out = elements;
        return true;
    }

    static bool isPlainAscii(char c)
    {
        const auto u = static_cast<unsigned char>(c);
        return u >= 0x20 && u < 0x80 && c != '\\' && c != '"';
    }

    // The end of the run of plain ASCII characters from `at`: eight bytes at a time while no
    // byte of them is a control character, a backslash, a quotation mark or outside ASCII.
    static const char* plainAsciiEnd(const char* at, const char* end)
    {
        constexpr std::uint64_t ones = 0x0101010101010101ull;
        constexpr std::uint64_t highs = 0x8080808080808080ull;
        while (end - at >= 8) {
            std::uint64_t word;
            std::memcpy(&word, at, 8);
            if ((word & highs) != 0)
                break;
            // With every byte below 0x80: a byte below 0x20, or a zero byte of a word that
            // marks backslashes or quotation marks as zero, sets its high bit here.
            const std::uint64_t backslashes = word ^ (ones * '\\');
            const std::uint64_t quotes = word ^ (ones * '"');
            if ((((word - ones * 0x20) & ~word) | ((backslashes - ones) & ~backslashes) |
                 ((quotes - ones) & ~quotes)) &
                highs)
                break;
            at += 8;
        }
        while (at < end && isPlainAscii(*at))
            ++at;
        return at;
    }

    // A character of more than one byte; a control character is refused here too.
    bool utf8Character(const char* close, char16_t*& write)
    {
        char32_t cp = 0;
        const int length = decodeUtf8(m_at, close, cp);
        if (length == 0)
            return false;
        m_at += length;
        if (cp < 0x10000) {
            put(write, char16_t(cp));
        } else {
            put(write, char16_t(0xD800 + ((cp - 0x10000) >> 10)));
            put(write, char16_t(0xDC00 + ((cp - 0x10000) & 0x3FF)));
        }
        return true;
    }

    static void put(char16_t*& write, char16_t unit)
    {
        if constexpr (Build)
            *write++ = unit;
    }

    // At the backslash. Escaped surrogates are kept unit by unit, so a pair stays a pair.
    bool escape(char16_t*& write)
    {
        if (m_end - m_at < 2)
            return false;
        ++m_at;
        const char kind = *m_at++;
        char16_t unit = 0;
        switch (kind) {
        case '"':
        case '\\':
        case '/':
            unit = char16_t(kind);
            break;
        case 'b':
            unit = u'\b';
            break;
        case 'f':
            unit = u'\f';
            break;
        case 'n':
            unit = u'\n';
            break;
        case 'r':
            unit = u'\r';
            break;
        case 't':
            unit = u'\t';
            break;
        case 'u':
            if (m_end - m_at < 4)
                return false;
            for (int i = 0; i < 4; ++i) {
                const int digit = hexValue(*m_at++);
                if (digit < 0)
                    return false;
                unit = char16_t((unit << 4) | digit);
            }
            break;
        default:
            return false;
        }
        put(write, unit);
        return true;
    }

    bool digits()
    {
        const char* start = m_at;
        while (m_at < m_end && isDigit(*m_at))
            ++m_at;
        return m_at != start;
    }

    bool number(QJsonValue& out)
    {
        const char* start = m_at;
        take('-');
        if (!take('0') && !(m_at < m_end && *m_at != '0' && digits()))
            return false;
        bool integral = true;
        if (take('.')) {
            integral = false;
            if (!digits())
                return false;
        }
        if (m_at < m_end && (*m_at == 'e' || *m_at == 'E')) {
            integral = false;
            ++m_at;
            if (!take('+'))
                take('-');
            if (!digits())
                return false;
        }
        if (integral) {
            std::int64_t whole = 0;
            const auto [end, error] = std::from_chars(start, m_at, whole);
            if (error == std::errc() && end == m_at) {
                if constexpr (Build)
                    out = QJsonValue(qint64(whole));
                return true;
            }
        }
        double real = 0;
        const auto [end, error] = std::from_chars(start, m_at, real);
        if (error != std::errc() || end != m_at)
            return false;
        // Qt keeps a whole number that fits in 64 bits as an integer however it is written
        // (5E16, 2.0), and the two kinds compare unequal beyond 2^53.
        if constexpr (Build)
            out = std::trunc(real) == real && real >= -0x1p63 && real < 0x1p63
                      ? QJsonValue(qint64(real))
                      : QJsonValue(real);
        return true;
    }

    const char* m_at;
    const char* m_end;
};

} // namespace

std::optional<QJsonValue> parse(QByteArrayView utf8)
{
    QJsonValue value;
    if (!Parser<true>(utf8).document(value))
        return std::nullopt;
    return value;
}

bool memberTexts(QByteArrayView utf8, std::vector<MemberText>& members)
{
    return Parser<false>(utf8).checkedMembers(members);
}

bool elementTexts(QByteArrayView utf8, std::vector<QByteArrayView>& elements)
{
    return Parser<false>(utf8).checkedElements(elements);
}

void checkedMemberTexts(QByteArrayView objectText, std::vector<MemberText>& members)
{
    Parser<false>(objectText).memberViews(members);
}

void checkedElementTexts(QByteArrayView arrayText, std::vector<QByteArrayView>& elements)
{
    Parser<false>(arrayText).elementViews(elements);
}

std::optional<QByteArrayView> checkedMemberValue(QByteArrayView objectText, QLatin1StringView name)
{
    return Parser<false>(objectText).lastMemberValue(name);
}

void compactStretches(QByteArrayView valueText, const std::function<void(QByteArrayView)>& put)
{
    const char* at = valueText.data();
    const char* const end = at + valueText.size();
    while (at < end) {
        const char* const stretch = at;
        while (at < end && !isSpace(*at))
            at = *at == '"' ? closingQuote(at + 1, end) + 1 : at + 1;
        if (at > stretch)
            put(QByteArrayView(stretch, at));
        while (at < end && isSpace(*at))
            ++at;
    }
}

QByteArray compact(QByteArrayView valueText)
{
    QByteArray out;
    out.reserve(valueText.size());
    compactStretches(valueText, [&out](QByteArrayView stretch) { out += stretch; });
    return out;
}

QByteArray withU_FEFFEscaped(const QByteArray& text)
{
    static constexpr QByteArrayView mark("\xef\xbb\xbf");
    const qsizetype start = text.startsWith(mark) ? mark.size() : 0;
    if (text.indexOf(mark, start) < 0)
        return text;
    return text.first(start) + text.sliced(start).replace(mark, QByteArrayView("\\ufeff"));
}

QString memberName(QByteArrayView nameText)
{
    // QString::fromUtf8 would drop a U+FEFF that starts the name, taking it for a byte order
    // mark.
    if (!nameText.contains('\\') && !nameText.startsWith("\xEF\xBB\xBF"))
        return QString::fromUtf8(nameText);
    // Read as a string, with its quotation marks, which stand around it in the text it came
    // from.
    return stringValue(QByteArrayView(nameText.data() - 1, nameText.size() + 2))
        .value_or(QString());
}

bool nameIs(QByteArrayView nameText, QLatin1StringView name)
{
    if (!nameText.contains('\\'))
        return nameText == QByteArrayView(name.data(), name.size());
    return memberName(nameText) == name;
}

std::optional<std::vector<RawMember>> objectMembers(QByteArrayView utf8)
{
    std::vector<MemberText> texts;
    if (!memberTexts(utf8, texts))
        return std::nullopt;
    std::vector<RawMember> members;
    members.reserve(texts.size());
    for (const MemberText& text : texts)
        members.push_back({memberName(text.name), text.value});
    return members;
}

std::optional<std::vector<RawMember>> objectMembers(const RawMember& member)
{
    if (!member.value.startsWith('{'))
        return std::nullopt;
    return Parser<false>(member.value).members(nullptr);
}

std::optional<std::vector<NestedMember>> nestedMembers(const RawMember& member)
{
    if (!member.value.startsWith('{'))
        return std::nullopt;
    std::vector<std::optional<std::vector<RawMember>>> inner;
    std::vector<RawMember> outer = Parser<false>(member.value).members(&inner);
    std::vector<NestedMember> members;
    members.reserve(outer.size());
    for (std::size_t i = 0; i < outer.size(); ++i)
        members.push_back({std::move(outer[i]), std::move(inner[i])});
    return members;
}

std::optional<QString> stringValue(QByteArrayView valueText)
{
    QString text;
    Parser<true> parser(valueText);
    if (valueText.isEmpty() || valueText.front() != '"' || !parser.string(text) || !parser.atEnd())
        return std::nullopt;
    return text;
}

std::optional<QByteArray> utf8StringValue(QByteArrayView valueText)
{
    if (!valueText.startsWith('"'))
        return std::nullopt;
    // Runs between escapes are copied as they are; an escape of one character becomes that
    // character, and a text with \u escapes goes the long way, through its decoded text.
    const QByteArrayView content = valueText.sliced(1, valueText.size() - 2);
    QByteArray bytes;
    bytes.reserve(content.size());
    qsizetype at = 0;
    for (;;) {
        const qsizetype escape = content.indexOf('\\', at);
        bytes.append(content.sliced(at, (escape < 0 ? content.size() : escape) - at));
        if (escape < 0)
            return bytes;
        const char kind = content[escape + 1];
        static constexpr std::string_view from = "\"\\/bfnrt";
        static constexpr std::string_view to = "\"\\/\b\f\n\r\t";
        const std::size_t found = from.find(kind);
        if (found == std::string_view::npos)
            return stringValue(valueText).value_or(QString()).toUtf8();
        bytes.append(to[found]);
        at = escape + 2;
    }
}

} // namespace ringlore::JsonParser
