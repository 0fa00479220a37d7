#include "records/VCardParser.h"

#include <QByteArray>
#include <QList>
#include <QStringDecoder>
#include <optional>

namespace ringlore {

namespace {

struct Property {
    QByteArray name; // upper-case, group prefix removed
    QList<QByteArray> params;
    QByteArray value;
};

bool isFoldContinuation(QByteArrayView line)
{
    return !line.isEmpty() && (line.front() == ' ' || line.front() == '\t');
}

QList<QByteArrayView> physicalLines(QByteArrayView data)
{
    QList<QByteArrayView> lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i < data.size(); ++i) {
        if (data[i] != '\r' && data[i] != '\n')
            continue;
        lines.append(data.sliced(start, i - start));
        if (data[i] == '\r' && i + 1 < data.size() && data[i + 1] == '\n')
            ++i;
        start = i + 1;
    }
    if (start < data.size())
        lines.append(data.sliced(start));
    return lines;
}

// The part before the first ':' that is not inside a quoted parameter value.
qsizetype valueSeparator(QByteArrayView line)
{
    bool quoted = false;
    for (qsizetype i = 0; i < line.size(); ++i) {
        if (line[i] == '"')
            quoted = !quoted;
        else if (line[i] == ':' && !quoted)
            return i;
    }
    return -1;
}

bool isQuotedPrintable(QByteArrayView head)
{
    return head.toByteArray().toUpper().contains("QUOTED-PRINTABLE");
}

// Joins folded lines (a leading space or tab continues the line) and the soft line breaks
// of quoted-printable values (a trailing '=').
QList<QByteArray> logicalLines(QByteArrayView data)
{
    QList<QByteArray> lines;
    bool softBreak = false;
    for (QByteArrayView line : physicalLines(data)) {
        if (!lines.isEmpty() && softBreak) {
            lines.back().chop(1);
            lines.back().append(line);
        } else if (!lines.isEmpty() && isFoldContinuation(line)) {
            lines.back().append(line.sliced(1));
        } else {
            lines.append(line.toByteArray());
        }
        const QByteArray& current = lines.back();
        const qsizetype colon = valueSeparator(current);
        softBreak = colon >= 0 && current.endsWith('=') && isQuotedPrintable(current.first(colon));
    }
    return lines;
}

QList<QByteArray> splitOutsideQuotes(QByteArrayView text, char separator)
{
    QList<QByteArray> parts;
    QByteArray part;
    bool quoted = false;
    for (char c : text) {
        if (c == '"')
            quoted = !quoted;
        if (c == separator && !quoted) {
            parts.append(part);
            part.clear();
        } else {
            part.append(c);
        }
    }
    parts.append(part);
    return parts;
}

std::optional<Property> parseProperty(const QByteArray& line)
{
    const qsizetype colon = valueSeparator(line);
    if (colon <= 0)
        return std::nullopt;
    QList<QByteArray> head = splitOutsideQuotes(line.first(colon), ';');
    QByteArray name = head.takeFirst().trimmed().toUpper();
    name = name.mid(name.lastIndexOf('.') + 1);
    return Property{name, head, line.sliced(colon + 1)};
}

// The value of a parameter given as NAME=value, or a bare 2.1 parameter equal to name.
std::optional<QByteArray> parameter(const Property& property, QByteArrayView name)
{
    for (const QByteArray& param : property.params) {
        const qsizetype eq = param.indexOf('=');
        const QByteArray key = (eq < 0 ? param : param.first(eq)).trimmed().toUpper();
        if (key == name)
            return eq < 0 ? QByteArray() : param.sliced(eq + 1).trimmed().toUpper();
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
    const bool qp = parameter(property, "ENCODING") == QByteArray("QUOTED-PRINTABLE") ||
                    parameter(property, "QUOTED-PRINTABLE").has_value();
    const QByteArray bytes = qp ? decodeQuotedPrintable(property.value) : property.value;
    const QByteArray charset = parameter(property, "CHARSET").value_or("UTF-8");
    auto encoding = QStringConverter::encodingForName(charset.constData());
    QStringDecoder decoder(encoding.value_or(QStringConverter::Utf8));
    return decoder.decode(bytes);
}

// Splits a structured text value at unescaped ';' and undoes the text escapes.
QStringList textComponents(const QString& value)
{
    QStringList parts{QString()};
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value[i];
        if (c == '\\' && i + 1 < value.size()) {
            const QChar next = value[++i];
            parts.back().append(next == 'n' || next == 'N' ? QChar('\n') : next);
        } else if (c == ';') {
            parts.append(QString());
        } else {
            parts.back().append(c);
        }
    }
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

bool isMarker(const Property& property, QByteArrayView name, QByteArrayView value)
{
    return property.name == name && property.value.trimmed().toUpper() == value;
}

} // namespace

std::vector<VCardContact> parseVCards(QByteArrayView data)
{
    if (data.startsWith("\xEF\xBB\xBF"))
        data = data.sliced(3);
    std::vector<VCardContact> contacts;
    std::optional<ContactBuilder> current;
    int depth = 0; // 2.1 may nest a whole vCard (AGENT); only the outer one counts
    for (const QByteArray& line : logicalLines(data)) {
        const std::optional<Property> property = parseProperty(line);
        if (!property)
            continue;
        if (isMarker(*property, "BEGIN", "VCARD")) {
            if (++depth == 1)
                current.emplace();
        } else if (isMarker(*property, "END", "VCARD") && depth > 0) {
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
