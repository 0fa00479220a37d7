#include "vault/Base64.h"

#include <array>
#include <cstdint>
#include <cstring>

namespace ringlore::Base64 {

namespace {

constexpr char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

constexpr std::array<std::int8_t, 256> sextets = [] {
    std::array<std::int8_t, 256> table{};
    table.fill(-1);
    for (int i = 0; i < 64; ++i)
        table[static_cast<unsigned char>(alphabet[i])] = std::int8_t(i);
    return table;
}();

// The 6-bit value of a Base64 character, or -1.
int sextet(char16_t c)
{
    return c < sextets.size() ? sextets[c] : -1;
}

int sextet(char c)
{
    return sextets[static_cast<unsigned char>(c)];
}

// Decodes the text into `write`, which has room for text.size() / 4 * 3 bytes; the number of
// bytes written, or -1 when the text is not canonical Base64. A '/' may also have `slash` before
// it.
template <typename Char>
qsizetype decode(const Char* in, const Char* end, QByteArrayView slash, char* const out)
{
    char* write = out;
    quint32 bits = 0;
    int count = 0; // sextets in `bits`
    while (in < end) {
        // Whole groups of four plain characters, the bulk of any text.
        if (count == 0) {
            while (end - in >= 4) {
                const int a = sextet(in[0]), b = sextet(in[1]), c = sextet(in[2]),
                          d = sextet(in[3]);
                if ((a | b | c | d) < 0)
                    break;
                const quint32 group =
                    quint32(a) << 18 | quint32(b) << 12 | quint32(c) << 6 | quint32(d);
                write[0] = char(group >> 16);
                write[1] = char(group >> 8);
                write[2] = char(group);
                write += 3;
                in += 4;
            }
            if (in == end)
                break;
        }
        int value = sextet(*in);
        if (value >= 0) {
            ++in;
        } else if (!slash.isEmpty() && end - in > slash.size() && *in == Char(slash.front()) &&
                   std::equal(slash.begin(), slash.end(), in,
                              [](char s, Char c) { return Char(s) == c; }) &&
                   in[slash.size()] == Char('/')) {
            value = 63;
            in += slash.size() + 1;
        } else {
            break; // padding, or a character outside the alphabet
        }
        bits = bits << 6 | quint32(value);
        if (++count == 4) {
            write[0] = char(bits >> 16);
            write[1] = char(bits >> 8);
            write[2] = char(bits);
            write += 3;
            bits = 0;
            count = 0;
        }
    }
    // The padding ends the text and fills its last group; the bits it leaves over are zero.
    const qsizetype padding = end - in;
    if (padding == 0)
        return count == 0 ? write - out : -1;
    if (padding > 2 || count + padding != 4 || in[0] != Char('=') ||
        (padding == 2 && in[1] != Char('=')))
        return -1;
    if (padding == 2) {
        if ((bits & 0xF) != 0)
            return -1;
        *write++ = char(bits >> 4);
    } else {
        if ((bits & 0x3) != 0)
            return -1;
        *write++ = char(bits >> 10);
        *write++ = char(bits >> 2);
    }
    return write - out;
}

} // namespace

QString encode(const QByteArray& bytes)
{
    return QString::fromLatin1(bytes.toBase64());
}

void append(QByteArray& out, ByteView bytes, QByteArrayView slash)
{
    const std::size_t groups = (bytes.size() + 2) / 3;
    const qsizetype start = out.size();
    // Room for every character a slash; what is not used is cut off.
    out.resize(start + qsizetype(groups) * 4 * (slash.size() + 1));
    char* write = out.data() + start;
    auto put = [&](quint32 value) {
        if (value == 63) {
            std::memcpy(write, slash.data(), std::size_t(slash.size()));
            write += slash.size();
        }
        *write++ = alphabet[value];
    };
    std::size_t i = 0;
    for (; i + 3 <= bytes.size(); i += 3) {
        const quint32 group = quint32(bytes[i]) << 16 | quint32(bytes[i + 1]) << 8 | bytes[i + 2];
        put(group >> 18);
        put((group >> 12) & 63);
        put((group >> 6) & 63);
        put(group & 63);
    }
    if (i < bytes.size()) {
        const bool two = i + 2 == bytes.size();
        const quint32 group = quint32(bytes[i]) << 16 | (two ? quint32(bytes[i + 1]) << 8 : 0);
        put(group >> 18);
        put((group >> 12) & 63);
        if (two)
            put((group >> 6) & 63);
        else
            *write++ = '=';
        *write++ = '=';
    }
    out.truncate(write - out.constData());
}

std::optional<QByteArray> decodeStrict(QStringView text)
{
    QByteArray out(text.size() / 4 * 3, Qt::Uninitialized);
    const qsizetype written = decode(text.utf16(), text.utf16() + text.size(), {}, out.data());
    if (written < 0)
        return std::nullopt;
    out.truncate(written);
    return out;
}

std::optional<QByteArray> decodeStrict(QByteArrayView text)
{
    QByteArray out;
    if (!decodeInto(text, {}, out))
        return std::nullopt;
    return out;
}

namespace {

// Into a buffer of either kind, resized to fit.
template <typename Buffer>
bool decodeIntoBuffer(QByteArrayView text, QByteArrayView slash, Buffer& out)
{
    out.resize(text.size() / 4 * 3);
    const qsizetype written =
        decode(text.data(), text.data() + text.size(), slash, reinterpret_cast<char*>(out.data()));
    if (written < 0)
        return false;
    out.resize(written);
    return true;
}

} // namespace

bool decodeInto(QByteArrayView text, QByteArrayView slash, QByteArray& out)
{
    return decodeIntoBuffer(text, slash, out);
}

bool decodeInto(QByteArrayView text, QByteArrayView slash, SecureBytes& out)
{
    return decodeIntoBuffer(text, slash, out);
}

} // namespace ringlore::Base64
