/*
 * Implements SearchQuery matching. The query is trimmed and folded once: NFC normalisation, then
 * ICU case folding. Each candidate text is folded the same way before a substring test. A fast
 * path uses Qt's case-insensitive contains when both sides are ASCII and the locale is not Turkic.
 */
#include "ui/SearchQuery.h"

#include "ui/TextRules.h"

#include <unicode/uchar.h>
#include <unicode/unistr.h>

namespace ringlore {

namespace {

bool isAscii(QStringView text)
{
    for (const QChar c : text) {
        // Any UTF-16 unit from 0x80 upward, surrogates included, makes the text non-ASCII.
        if (c.unicode() >= 0x80)
            return false;
    }
    return true;
}

} // namespace

SearchQuery::SearchQuery(const QString& typed, const QLocale& locale)
    : m_text(trimmedBlanks(typed)),
      m_turkic(locale.language() == QLocale::Turkish || locale.language() == QLocale::Azerbaijani),
      m_asciiQuery(isAscii(m_text)), m_folded(fold(m_text))
{
}

bool SearchQuery::foundIn(const QString& text) const
{
    // ASCII folds letter by letter outside the Turkic locales: no copy needed.
    if (m_asciiQuery && !m_turkic && isAscii(text))
        return text.contains(m_text, Qt::CaseInsensitive);
    return fold(text).contains(m_folded);
}

QString SearchQuery::fold(const QString& text) const
{
    // Composed and decomposed accents compare equal.
    const QString composed = text.normalized(QString::NormalizationForm_C);
    // The UnicodeString is a read-only alias over composed's buffer, so foldCase copies before
    // writing and composed is left unchanged.
    icu::UnicodeString folded(false, reinterpret_cast<const UChar*>(composed.utf16()),
                              int32_t(composed.size()));
    // U_FOLD_CASE_EXCLUDE_SPECIAL_I selects the Turkic mappings for dotted and dotless i.
    folded.foldCase(m_turkic ? U_FOLD_CASE_EXCLUDE_SPECIAL_I : U_FOLD_CASE_DEFAULT);
    return QString(reinterpret_cast<const QChar*>(folded.getBuffer()), folded.length());
}

} // namespace ringlore
