#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

namespace ringlore::Base64 {

// Standard alphabet, with padding, without line breaks.
QString encode(const QByteArray& bytes);

// Only canonical standard Base64: a length that is a multiple of four, the padding only at
// the end, no other character (no white space, no URL-safe letters) and unused bits zero.
std::optional<QByteArray> decodeStrict(QStringView text);

} // namespace ringlore::Base64
