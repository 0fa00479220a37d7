#pragma once

#include "vault/SecureBytes.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <optional>

namespace ringlore::Base64 {

// Why not QByteArray::fromBase64Encoding and toBase64: bench/Base64Bench, 2026-12-17,
// Debian 12, gcc 12 Release, medians of 5 repetitions in one run, times against Qt doing the same:
//   - Qt branches on the class of each character, which random bytes (ciphertext, audio)
//     mispredict: a 1 MB clip decodes 12.1x faster;
//   - the sealed texts of 2,000 records decode where they stand in the vault file, escaped
//     slashes included, 9.7x faster than taking the escapes out and decoding with Qt;
//   - their ciphertexts are encoded with the escapes in one pass, 5.2x faster than toBase64
//     and a replace.
// It is also strict where Qt is not: Qt takes missing padding and stray bits in the last group
// (Base64Test.DecodesOnlyCanonicalStandardText). encode() is Qt's own.

// Standard alphabet, with padding, without line breaks.
QString encode(const QByteArray& bytes);
// The same appended to `out`, with `slashEscape` before every '/': the escape a JSON writer
// puts there where the text goes: one backslash in a JSON string, two in a string inside one.
void append(QByteArray& out, ByteView bytes, QByteArrayView slashEscape);

// Only canonical standard Base64: a length that is a multiple of four, the padding only at
// the end, no other character (no white space, no URL-safe letters) and unused bits zero.
std::optional<QByteArray> decodeStrict(QStringView text);
std::optional<QByteArray> decodeStrict(QByteArrayView text);
// decodeStrict over text in which a '/' may also have `slashEscape` before it, decoded into
// `out` (resized to fit); false for any other text. Reads the text where it stands, so that
// Base64 inside escaped JSON decodes without being unescaped first.
bool decodeInto(QByteArrayView text, QByteArrayView slashEscape, QByteArray& out);
// The same into secret bytes: a buffer that is to hold plaintext once opened in place.
bool decodeInto(QByteArrayView text, QByteArrayView slashEscape, SecureBytes& out);

} // namespace ringlore::Base64
