#include "records/VCardParser.h"

#include <QByteArray>
#include <QStringDecoder>
#include <QVarLengthArray>
#include <algorithm>
#include <optional>

namespace ringlore {

namespace {

struct Property {
    QByteArray name; // upper-case, group prefix removed
    QVarLengthArray<QByteArrayView, 8> params;
    QByteArrayView value;
};

bool isFoldContinuation(QByteArrayView line)
{
    return !line.isEmpty() && (line.front() == ' ' || line.front() == '\t');
}

bool containsUpper(QByteArrayView text, QByteArrayView upperNeedle)
{
    return text.toByteArray().toUpper().contains(upperNeedle);
}

// The logical lines of a vCard text, one at a time: folded lines (a leading space or tab
// continues the line) and the soft line breaks of quoted-printable values (a trailing '=')
// are joined. A line is scanned for its value separator only as far as it grew, so a long
// folded line costs time in its length, not in its length times its folds.
class LogicalLines {
public:
    explicit LogicalLines(QByteArrayView data) : m_data(data) {}

    // The next line and the position of its first ':' outside a quoted parameter value
    // (-1 without one); false after the last line.
    bool next(QByteArrayView& line, qsizetype& colon)
    {
        QByteArrayView current;
        if (!take(current))
            return false;
        bool joined = false;
        Scan scan;
        scan.extend(current);
        for (;;) {
            const bool softBreak =
                scan.colon >= 0 && current.endsWith('=') && scan.quotedPrintable(current);
            QByteArrayView following;
            if (!peek(following) || !(softBreak || isFoldContinuation(following)))
                break;
            if (!joined) {
                m_joined = current.toByteArray();
                joined = true;
            }
            if (softBreak) {
                m_joined.chop(1);
                m_joined.append(following);
            } else {
                m_joined.append(following.sliced(1));
            }
            m_pending.reset();
            current = m_joined;
            scan.extend(current);
        }
        line = current;
        colon = scan.colon;
        return true;
    }

private:
    // Where the value separator is, found by scanning each byte once.
    struct Scan {
        qsizetype colon = -1;
        qsizetype scanned = 0;
        bool quoted = false;
        std::optional<bool> qp;

        void extend(QByteArrayView line)
        {
            for (; colon < 0 && scanned < line.size(); ++scanned) {
                if (line[scanned] == '"')
                    quoted = !quoted;
                else if (line[scanned] == ':' && !quoted)
                    colon = scanned;
            }
        }
        bool quotedPrintable(QByteArrayView line)
        {
            if (!qp)
                qp = containsUpper(line.first(colon), "QUOTED-PRINTABLE");
            return *qp;
        }
    };

    bool peek(QByteArrayView& line)
    {
        if (!m_pending) {
            if (m_pos >= m_data.size())
                return false;
            qsizetype end = m_pos;
            while (end < m_data.size() && m_data[end] != '\r' && m_data[end] != '\n')
                ++end;
            m_pending = m_data.sliced(m_pos, end - m_pos);
            if (end + 1 < m_data.size() && m_data[end] == '\r' && m_data[end + 1] == '\n')
                ++end;
            m_pos = end + 1;
        }
        line = *m_pending;
        return true;
    }

    bool take(QByteArrayView& line)
    {
        if (!peek(line))
            return false;
        m_pending.reset();
        return true;
    }

    QByteArrayView m_data;
    qsizetype m_pos = 0;
    std::optional<QByteArrayView> m_pending;
    QByteArray m_joined;
};

// Splits at separator where it is not inside a quoted parameter value.
template <typename Parts> void splitOutsideQuotes(QByteArrayView text, char separator, Parts& parts)
{
    bool quoted = false;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == '"')
            quoted = !quoted;
        else if (text[i] == separator && !quoted) {
            parts.append(text.sliced(start, i - start));
            start = i + 1;
        }
    }
    parts.append(text.sliced(start));
}

// The property of a line whose value separator is at colon, when its name is one of
// wanted; the others are never taken apart.
std::optional<Property> parseProperty(QByteArrayView line, qsizetype colon,
                                      std::initializer_list<QByteArrayView> wanted)
{
    if (colon <= 0)
        return std::nullopt;
    Property property;
    splitOutsideQuotes(line.first(colon), ';', property.params);
    QByteArrayView name = property.params.front().trimmed();
    name = name.sliced(name.lastIndexOf('.') + 1);
    if (std::none_of(wanted.begin(), wanted.end(), [&](QByteArrayView w) {
            return w.size() == name.size() && qstrnicmp(w.data(), name.data(), name.size()) == 0;
        }))
        return std::nullopt;
    property.name = name.toByteArray().toUpper();
    property.params.erase(property.params.begin());
    property.value = line.sliced(colon + 1);
    return property;
}

// The value of a parameter given as NAME=value, or a bare 2.1 parameter equal to name.
std::optional<QByteArray> parameter(const Property& property, QByteArrayView name)
{
    for (QByteArrayView param : property.params) {
        const qsizetype eq = param.indexOf('=');
        const QByteArrayView key = (eq < 0 ? param : param.first(eq)).trimmed();
        if (key.size() == name.size() && qstrnicmp(key.data(), name.data(), key.size()) == 0)
            return eq < 0 ? QByteArray() : param.sliced(eq + 1).trimmed().toByteArray().toUpper();
    }
    return std::nullopt;
}

int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

QByteArray decodeQuotedPrintable(QByteArrayView text)
{
    QByteArray out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == '=' && i + 2 < text.size() && hexDigit(text[i + 1]) >= 0 &&
            hexDigit(text[i + 2]) >= 0) {
            out.append(char(hexDigit(text[i + 1]) * 16 + hexDigit(text[i + 2])));
            i += 2;
        } else {
            out.append(text[i]);
        }
    }
    return out;
}

QString decodeValue(const Property& property)
{
    if (property.params.isEmpty())
        return QString::fromUtf8(property.value);
    const bool qp = parameter(property, "ENCODING") == QByteArray("QUOTED-PRINTABLE") ||
                    parameter(property, "QUOTED-PRINTABLE").has_value();
    const QByteArray bytes =
        qp ? decodeQuotedPrintable(property.value) : property.value.toByteArray();
    const QByteArray charset = parameter(property, "CHARSET").value_or("UTF-8");
    auto encoding = QStringConverter::encodingForName(charset.constData());
    QStringDecoder decoder(encoding.value_or(QStringConverter::Utf8));
    return decoder.decode(bytes);
}

// Splits a structured text value at unescaped ';' and undoes the text escapes.
QStringList textComponents(const QString& value)
{
    QStringList parts{QString()};
    qsizetype run = 0; // start of the plain text not yet appended
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value[i];
        if (c != u'\\' && c != u';')
            continue;
        parts.back().append(QStringView(value).sliced(run, i - run));
        if (c == u';') {
            parts.append(QString());
        } else if (i + 1 < value.size()) {
            const QChar next = value[++i];
            parts.back().append(next == u'n' || next == u'N' ? QChar(u'\n') : next);
        } else {
            parts.back().append(c);
        }
        run = i + 1;
    }
    parts.back().append(QStringView(value).sliced(run));
    return parts;
}

// N is family;given;additional;prefix;suffix; a component may hold several values
// separated by commas.
QString nameFromN(const QString& value)
{
    const QStringList parts = textComponents(value);
    QStringList words;
    for (int index : {3, 1, 2, 0, 4}) {
        if (index >= parts.size())
            continue;
        for (const QString& word : parts[index].split(',')) {
            if (!word.trimmed().isEmpty())
                words.append(word.trimmed());
        }
    }
    return words.join(' ');
}

QString phoneNumber(QString value)
{
    value = value.trimmed();
    if (value.startsWith(QLatin1String("tel:"), Qt::CaseInsensitive))
        value.remove(0, 4);
    const qsizetype params = value.indexOf(';');
    return params < 0 ? value : value.first(params);
}

class ContactBuilder {
public:
    void add(const Property& property)
    {
        if (property.name == "FN") {
            m_fn = textComponents(decodeValue(property)).join(';').trimmed();
        } else if (property.name == "N") {
            m_n = nameFromN(decodeValue(property));
        } else if (property.name == "ORG" && m_contact.organization.isEmpty()) {
            m_contact.organization = textComponents(decodeValue(property)).front().trimmed();
        } else if (property.name == "TEL") {
            const QString number = phoneNumber(decodeValue(property));
            if (!number.isEmpty())
                m_contact.phones.append(number);
        }
    }

    VCardContact finish()
    {
        m_contact.fullName = m_fn.isEmpty() ? m_n : m_fn;
        return std::move(m_contact);
    }

private:
    VCardContact m_contact;
    QString m_fn;
    QString m_n;
};

bool isMarker(const Property& property, QByteArrayView name)
{
    return property.name == name &&
           property.value.trimmed().compare("VCARD", Qt::CaseInsensitive) == 0;
}

} // namespace

std::vector<VCardContact> parseVCards(QByteArrayView data)
{
    if (data.startsWith("\xEF\xBB\xBF"))
        data = data.sliced(3);
    std::vector<VCardContact> contacts;
    std::optional<ContactBuilder> current;
    int depth = 0; // 2.1 may nest a whole vCard (AGENT); only the outer one counts
    LogicalLines lines(data);
    QByteArrayView line;
    qsizetype colon = -1;
    while (lines.next(line, colon)) {
        const std::optional<Property> property =
            depth == 1 ? parseProperty(line, colon, {"BEGIN", "END", "FN", "N", "ORG", "TEL"})
                       : parseProperty(line, colon, {"BEGIN", "END"});
        if (!property)
            continue;
        if (isMarker(*property, "BEGIN")) {
            if (++depth == 1)
                current.emplace();
        } else if (isMarker(*property, "END") && depth > 0) {
            if (--depth == 0 && current) {
                contacts.push_back(current->finish());
                current.reset();
            }
        } else if (depth == 1 && current) {
            current->add(*property);
        }
    }
    return contacts;
}

} // namespace ringlore
