/*
 * Reads strict decimal integer text, checking each character itself and leaving only the range
 * check to QStringView::toLongLong.
 */
#include "account/DecimalText.h"

#include <QString>

namespace ringlore {

std::optional<qint64> parseDecimalInteger(QStringView text)
{
    qsizetype digitsFrom = 0;
    if (!text.isEmpty() && (text.front() == u'+' || text.front() == u'-'))
        digitsFrom = 1;
    // Empty text and a lone sign both fail here.
    if (digitsFrom == text.size())
        return std::nullopt;
    for (qsizetype i = digitsFrom; i < text.size(); ++i) {
        if (text.at(i) < u'0' || text.at(i) > u'9')
            return std::nullopt;
    }
    bool ok = false;
    const qint64 value = text.toLongLong(&ok, 10);
    if (!ok)
        return std::nullopt;
    return value;
}

} // namespace ringlore
