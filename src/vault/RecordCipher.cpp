/*
 * Seals record plaintext under one key into a small JSON object {"c":…,"n":…}, where "c" holds the
 * Base64 of the ciphertext with its tag and "n" the Base64 of the nonce. The object is written
 * either as plain text or in its stored form, already escaped to sit inside another JSON string.
 * Opening first tries a fast path that slices this exact stored layout and decodes the Base64
 * where it stands into buffers kept between calls. Any other layout is unescaped and read by
 * VaultCrypto's general reader. Both paths end in openBox, which splits off the 16-byte tag.
 */
#include "vault/RecordCipher.h"

#include "platform/JsonParser.h"
#include "vault/Base64.h"
#include "vault/JsonText.h"
#include "vault/VaultCrypto.h"

#include <QStringDecoder>
#include <array>

namespace ringlore {

namespace {

// In the stored form a quotation mark of the sealed text stands as \" and its escaped slash
// \/ as \\/.
constexpr QByteArrayView storedQuote("\\\"");
constexpr QByteArrayView storedSlashEscape("\\\\");
constexpr QByteArrayView textQuote("\"");
constexpr QByteArrayView textSlashEscape("\\");

// The Base64 texts of "c" and "n" in a stored form as this program writes it:
// {\"c\":\"…\",\"n\":\"…\"}, members in either order and nothing else. False for any other
// form, which the general reader then reads.
bool splitStored(QByteArrayView stored, QByteArrayView& c, QByteArrayView& n)
{
    // The escaped closing quote of the name, the colon, and the escaped opening quote of the
    // value.
    constexpr QByteArrayView nameEnd("\\\":\\\"");
    if (stored.size() < 2 || stored.front() != '{' || stored.back() != '}')
        return false;
    bool haveC = false;
    bool haveN = false;
    qsizetype at = 1;
    for (int member = 0; member < 2; ++member) {
        // The second member must begin with a comma; at++ steps past it.
        if (member == 1 && !stored.sliced(at++).startsWith(','))
            return false;
        // \"k\":\" and the value up to the next quotation mark, which must be escaped.
        const QByteArrayView rest = stored.sliced(at);
        // 2 bytes for \", 1 for the name letter, and 5 for \":\", so the value starts 8 bytes into
        // the member.
        const qsizetype valueStart = storedQuote.size() + 1 + nameEnd.size();
        if (rest.size() < valueStart || !rest.startsWith(storedQuote) ||
            !rest.sliced(storedQuote.size() + 1).startsWith(nameEnd))
            return false;
        const char name = rest[storedQuote.size()];
        const qsizetype close = rest.indexOf('"', valueStart);
        // Base64 holds no quotation mark, so the first one after the value start must be the
        // closing \".
        if (close < 0 || rest[close - 1] != '\\')
            return false;
        // close - 1 leaves out the backslash. For \"n\":\"QUJD\" the quote stands at 13, so the
        // value is 13 - 1 - 8 = 4 bytes, QUJD, and `at` moves 14 bytes on.
        const QByteArrayView value = rest.sliced(valueStart, close - 1 - valueStart);
        at += close + 1;
        if (name == 'c' && !haveC) {
            c = value;
            haveC = true;
        } else if (name == 'n' && !haveN) {
            n = value;
            haveN = true;
        } else {
            // A repeated name or any other name sends the text to the general reader.
            return false;
        }
    }
    // The second member must end right before the closing brace.
    return at == stored.size() - 1;
}

} // namespace

RecordCipher::RecordCipher(CryptoBackend& random, ByteView key) : m_random(random), m_cipher(key) {}

QByteArray RecordCipher::seal(ByteView plaintext)
{
    return sealed(plaintext, true);
}

QByteArray RecordCipher::sealText(ByteView plaintext)
{
    return sealed(plaintext, false);
}

QByteArray RecordCipher::sealed(ByteView plaintext, bool stored)
{
    // A fresh random nonce for every message sealed under this key.
    std::array<std::uint8_t, CryptoBackend::nonceLength> nonce{};
    m_random.randomBytes(nonce);
    const QByteArray cipherText = m_cipher.seal(nonce, plaintext);
    // {"c":…,"n":…}, as the JSON writer orders and escapes the members.
    const QByteArrayView quote = stored ? storedQuote : textQuote;
    const QByteArrayView slashEscape = stored ? storedSlashEscape : textSlashEscape;
    QByteArray text;
    // Base64 is 4/3 of the bytes, plus a tenth for slash escapes and 64 for the frame. For a
    // 300-byte ciphertext: 400 * 11 / 10 + 64 = 504.
    text.reserve(cipherText.size() * 4 / 3 * 11 / 10 + 64);
    text += '{';
    text += quote;
    text += 'c';
    text += quote;
    text += ':';
    text += quote;
    Base64::append(text, bytesOf(cipherText), slashEscape);
    text += quote;
    text += ',';
    text += quote;
    text += 'n';
    text += quote;
    text += ':';
    text += quote;
    Base64::append(text, nonce, slashEscape);
    text += quote;
    text += '}';
    return text;
}

bool RecordCipher::open(QByteArrayView stored, SecureBytes& plaintext)
{
    QByteArrayView c;
    QByteArrayView n;
    // m_nonce and m_cipherText are kept between calls and resized by decodeInto. A failure at any
    // step here falls through to the general reader.
    if (splitStored(stored, c, n) && Base64::decodeInto(n, storedSlashEscape, m_nonce) &&
        Base64::decodeInto(c, storedSlashEscape, m_cipherText))
        return openBox(m_nonce, m_cipherText, plaintext);
    // sealedText undoes the stored escaping, so the general reader sees the sealed text itself.
    const std::optional<SealedBox> box = VaultCrypto::readSealedText(sealedText(stored).toUtf8());
    return box && openBox(box->nonce, box->cipherText, plaintext);
}

bool RecordCipher::openBox(const QByteArray& nonce, const QByteArray& cipherText,
                           SecureBytes& plaintext)
{
    // The nonce must be 12 bytes, and the ciphertext at least the 16-byte tag; an empty plaintext
    // seals to exactly 16 bytes.
    if (nonce.size() != qsizetype(CryptoBackend::nonceLength) ||
        cipherText.size() < qsizetype(CryptoBackend::tagLength))
        return false;
    const ByteView sealed = bytesOf(cipherText);
    const std::size_t textLength = sealed.size() - CryptoBackend::tagLength;
    return m_cipher.open(bytesOf(nonce), sealed.first(textLength), sealed.subspan(textLength),
                         plaintext);
}

QByteArray RecordCipher::storedForm(const QString& sealedText)
{
    QByteArray literal;
    JsonText::appendString(literal, sealedText);
    // The literal without its quotation marks. A backslash the sealed text has before a slash is
    // doubled, giving the \\/ of the stored form.
    return literal.sliced(1, literal.size() - 2);
}

QString RecordCipher::sealedText(QByteArrayView stored)
{
    QByteArray literal;
    literal.reserve(stored.size() + 2);
    literal += '"';
    literal += stored;
    literal += '"';
    // An empty string when the stored text is not a valid JSON string body.
    return JsonParser::stringValue(literal).value_or(QString());
}

QByteArrayView RecordCipher::bytesView(ByteView plaintext)
{
    // A view of the same bytes, not a copy.
    return {plaintext.data(), qsizetype(plaintext.size())};
}

QString RecordCipher::openedText(ByteView plaintext)
{
    // A byte order mark stays, as the character it is.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless |
                                                     QStringDecoder::Flag::ConvertInitialBom);
    QString text = decoder.decode(bytesView(plaintext));
    // Invalid UTF-8 gives an empty string rather than replacement characters, so a broken
    // plaintext and an empty one both come back empty.
    return decoder.hasError() ? QString() : text;
}

} // namespace ringlore
