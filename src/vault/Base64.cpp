#include "vault/Base64.h"

#include <array>
#include <cstdint>

namespace ringlore::Base64 {

namespace {

constexpr std::array<std::int8_t, 128> sextets = [] {
    std::array<std::int8_t, 128> table{};
    table.fill(-1);
    for (int i = 0; i < 26; ++i) {
        table['A' + i] = std::int8_t(i);
        table['a' + i] = std::int8_t(26 + i);
    }
    for (int i = 0; i < 10; ++i)
        table['0' + i] = std::int8_t(52 + i);
    table['+'] = 62;
    table['/'] = 63;
    return table;
}();

// The 6-bit value of a Base64 character, or -1.
int sextet(QChar c)
{
    const char16_t u = c.unicode();
    return u < sextets.size() ? sextets[u] : -1;
}

} // namespace

QString encode(const QByteArray& bytes)
{
    return QString::fromLatin1(bytes.toBase64());
}

std::optional<QByteArray> decodeStrict(QStringView text)
{
    if (text.size() % 4 != 0)
        return std::nullopt;
    const qsizetype padding = text.endsWith(u"==") ? 2 : text.endsWith(u'=') ? 1 : 0;
    QByteArray out(text.size() / 4 * 3 - padding, Qt::Uninitialized);
    char* write = out.data();
    const QChar* in = text.data();
    // Whole groups of four characters, then the padded last group.
    for (qsizetype group = text.size() / 4 - (padding ? 1 : 0); group > 0; --group, in += 4) {
        const int a = sextet(in[0]), b = sextet(in[1]), c = sextet(in[2]), d = sextet(in[3]);
        if ((a | b | c | d) < 0)
            return std::nullopt;
        const quint32 bits = quint32(a) << 18 | quint32(b) << 12 | quint32(c) << 6 | quint32(d);
        *write++ = char(bits >> 16);
        *write++ = char(bits >> 8);
        *write++ = char(bits);
    }
    if (padding > 0) {
        const int a = sextet(in[0]), b = sextet(in[1]), c = padding == 1 ? sextet(in[2]) : 0;
        if ((a | b | c) < 0)
            return std::nullopt;
        const quint32 bits = quint32(a) << 18 | quint32(b) << 12 | quint32(c) << 6;
        // The bits the padding leaves over must be zero.
        if ((bits & (padding == 2 ? 0xFFFF : 0xFF)) != 0)
            return std::nullopt;
        *write++ = char(bits >> 16);
        if (padding == 1)
            *write++ = char(bits >> 8);
    }
    return out;
}

} // namespace ringlore::Base64
