#include "records/PhoneKey.h"

#include <QVarLengthArray>
#include <memory>
#include <unicode/brkiter.h>
#include <unicode/uchar.h>
#include <unicode/utext.h>

namespace ringlore {

namespace {

constexpr qsizetype kKeyLength = 10;

struct Span {
    qsizetype start;
    qsizetype length;
};

bool isAscii(const QString& text)
{
    for (const QChar c : text) {
        if (c.unicode() >= 0x80)
            return false;
    }
    return true;
}

// Plain ASCII has no combining marks, so each digit is a character of its own.
QString asciiKey(const QString& number)
{
    QString key;
    for (qsizetype i = number.size(); i-- > 0 && key.size() < kKeyLength;) {
        if (number[i].isDigit())
            key.prepend(number[i]);
    }
    return key;
}

bool representsNumber(const QString& text, qsizetype start)
{
    char32_t scalar = text[start].unicode();
    if (QChar::isHighSurrogate(scalar) && start + 1 < text.size() &&
        text[start + 1].isLowSurrogate())
        scalar = QChar::surrogateToUcs4(text[start], text[start + 1]);
    return u_getIntPropertyValue(UChar32(scalar), UCHAR_NUMERIC_TYPE) != U_NT_NONE;
}

icu::BreakIterator* characterIterator()
{
    // Building the rules is costly; each thread keeps one iterator.
    thread_local std::unique_ptr<icu::BreakIterator> iterator = [] {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::BreakIterator> made(
            icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
        return U_SUCCESS(status) ? std::move(made) : nullptr;
    }();
    return iterator.get();
}

// The last ten user-perceived characters that represent a number, oldest first.
QVarLengthArray<Span, kKeyLength> numericCharacters(const QString& number)
{
    QVarLengthArray<Span, kKeyLength> kept;
    icu::BreakIterator* characters = characterIterator();
    UErrorCode status = U_ZERO_ERROR;
    UText text = UTEXT_INITIALIZER;
    utext_openUChars(&text, reinterpret_cast<const UChar*>(number.utf16()), number.size(), &status);
    if (!characters || U_FAILURE(status))
        return kept;
    characters->setText(&text, status);
    qsizetype start = characters->first();
    for (qsizetype end = characters->next(); end != icu::BreakIterator::DONE;
         start = end, end = characters->next()) {
        if (!representsNumber(number, start))
            continue;
        if (kept.size() == kKeyLength)
            kept.remove(0);
        kept.append({start, end - start});
    }
    utext_close(&text);
    return kept;
}

} // namespace

QString phoneKey(const QString& number)
{
    if (isAscii(number))
        return asciiKey(number);
    QString key;
    for (const Span& span : numericCharacters(number))
        key.append(QStringView(number).sliced(span.start, span.length));
    return key;
}

} // namespace ringlore
