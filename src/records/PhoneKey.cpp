#include "records/PhoneKey.h"

#include <QVarLengthArray>
#include <memory>
#include <unicode/brkiter.h>
#include <unicode/uchar.h>
#include <unicode/utext.h>

namespace ringlore {

namespace {

constexpr qsizetype kKeyLength = 10;
constexpr qsizetype kShortestIndexedKey = 7;

bool isAscii(const QString& text)
{
    for (const QChar c : text) {
        if (c.unicode() >= 0x80)
            return false;
    }
    return true;
}

// Plain ASCII has no combining marks, so each digit is a character of its own.
QString asciiKey(const QString& number, qsizetype length)
{
    // Where the last `length` digits begin, then those digits in order.
    qsizetype start = number.size();
    qsizetype count = 0;
    while (start > 0 && count < length) {
        if (number[--start].isDigit())
            ++count;
    }
    QString key;
    key.reserve(count);
    for (qsizetype i = start; i < number.size(); ++i) {
        if (number[i].isDigit())
            key.append(number[i]);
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

// Calls visit(start, length) for each user-perceived character of text, in order.
template <typename Visit> void forEachCharacter(const QString& text, Visit visit)
{
    icu::BreakIterator* characters = characterIterator();
    if (!characters)
        return;
    UErrorCode status = U_ZERO_ERROR;
    UText utext = UTEXT_INITIALIZER;
    utext_openUChars(&utext, reinterpret_cast<const UChar*>(text.utf16()), text.size(), &status);
    characters->setText(&utext, status);
    if (U_SUCCESS(status)) {
        qsizetype start = characters->first();
        for (qsizetype end = characters->next(); end != icu::BreakIterator::DONE;
             start = end, end = characters->next())
            visit(start, end - start);
    }
    utext_close(&utext);
}

struct Span {
    qsizetype start;
    qsizetype length;
};

// The last `length` characters that represent a number, oldest first.
QString unicodeKey(const QString& number, qsizetype length)
{
    QVarLengthArray<Span, kKeyLength> kept;
    forEachCharacter(number, [&](qsizetype start, qsizetype size) {
        if (!representsNumber(number, start))
            return;
        if (kept.size() == length)
            kept.remove(0);
        kept.append({start, size});
    });
    QString key;
    for (const Span& span : kept)
        key.append(QStringView(number).sliced(span.start, span.length));
    return key;
}

} // namespace

QString phoneKey(const QString& number)
{
    return isAscii(number) ? asciiKey(number, kKeyLength) : unicodeKey(number, kKeyLength);
}

QString phoneDigits(const QString& number)
{
    const qsizetype all = number.size(); // a character takes at least one code unit
    return isAscii(number) ? asciiKey(number, all) : unicodeKey(number, all);
}

bool isIndexableKey(const QString& key)
{
    // A character takes at least one code unit, so a short text is a short key.
    if (key.size() < kShortestIndexedKey)
        return false;
    if (isAscii(key))
        return true;
    qsizetype characters = 0;
    forEachCharacter(key, [&](qsizetype, qsizetype) { ++characters; });
    return characters >= kShortestIndexedKey;
}

} // namespace ringlore
