#include "platform/Unicode.h"

#include <QStringDecoder>
#include <QTextBoundaryFinder>

namespace ringlore {

qsizetype characterCount(const QString& text)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype count = 0;
    while (finder.toNextBoundary() != -1)
        ++count;
    return count;
}

std::optional<QString> decodeUtf8(const QByteArray& bytes)
{
    // Stateless: a sequence cut short at the end is an error, not held back for more input.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

} // namespace ringlore
