#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

namespace ringlore {

// User-perceived characters (grapheme clusters): an emoji with a modifier counts once.
qsizetype characterCount(const QString& text);

// The bytes as UTF-8 text; nothing when any of them is not valid UTF-8.
std::optional<QString> decodeUtf8(const QByteArray& bytes);

} // namespace ringlore
