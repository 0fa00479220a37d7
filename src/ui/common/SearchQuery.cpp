/*
 * Folds search text for case-insensitive matching. A query is trimmed and folded once, and record
 * texts are folded into a shared SearchTexts buffer and addressed by spans, so every keystroke
 * compares already folded strings.
 */
#include "ui/common/SearchQuery.h"

#include "ui/common/TextRules.h"

#include <unicode/normalizer2.h>
#include <unicode/unistr.h>

namespace ringlore {

namespace {

bool isAscii(QStringView text)
{
    for (const QChar c : text) {
        if (c.unicode() >= 0x80)
            return false;
    }
    return true;
}

bool isTurkic(const QLocale& locale)
{
    return locale.language() == QLocale::Turkish || locale.language() == QLocale::Azerbaijani;
}

} // namespace

SearchQuery::SearchQuery(const QString& typed, const QLocale& locale) : m_text(trimmedBlanks(typed))
{
    appendFolded(m_folded, m_text, locale);
}

void SearchQuery::appendFolded(QString& out, const QString& text, const QLocale& locale)
{
    const bool turkic = isTurkic(locale);
    // Outside the Turkic locales ASCII folds letter by letter, as lower case.
    if (!turkic && isAscii(text)) {
        // Folding works in place on the appended tail, so text already in out is untouched.
        const qsizetype start = out.size();
        out += text;
        for (QChar *c = out.data() + start, *end = out.data() + out.size(); c != end; ++c) {
            if (c->unicode() >= u'A' && c->unicode() <= u'Z')
                *c = QChar(c->unicode() + (u'a' - u'A'));
        }
        return;
    }
    // Composed and decomposed accents compare equal.
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(status);
    const icu::UnicodeString source(false, reinterpret_cast<const UChar*>(text.utf16()),
                                    int32_t(text.size()));
    // If ICU cannot supply the normalizer or normalizing fails, the text is folded without
    // normalizing rather than dropped.
    icu::UnicodeString folded = U_SUCCESS(status) ? nfc->normalize(source, status) : source;
    if (U_FAILURE(status))
        folded = source;
    folded.foldCase(turkic ? U_FOLD_CASE_EXCLUDE_SPECIAL_I : U_FOLD_CASE_DEFAULT);
    out.append(reinterpret_cast<const QChar*>(folded.getBuffer()), folded.length());
}

SearchTexts::Span SearchTexts::addFolded(const QString& text)
{
    const qsizetype start = m_buffer.size();
    SearchQuery::appendFolded(m_buffer, text, m_locale);
    return {start, m_buffer.size() - start};
}

SearchTexts::Span SearchTexts::addAsIs(const QString& text)
{
    const qsizetype start = m_buffer.size();
    m_buffer += text;
    // The length is the text's own size because it is copied unchanged; addFolded measures the
    // buffer instead, since folding can change length, as ß folding to ss does.
    return {start, text.size()};
}

} // namespace ringlore
