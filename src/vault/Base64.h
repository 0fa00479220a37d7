#pragma once

#include "vault/SecureBytes.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <optional>

namespace ringlore::Base64 {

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

} // namespace ringlore::Base64
