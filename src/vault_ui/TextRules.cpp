/*
 * Tells whether a text holds a character outside a set of blanks, which is the same as trimming
 * both ends and finding something left.
 */
#include "vault_ui/TextRules.h"

namespace ringlore::vaultui {

namespace {

bool isBlank(QChar c)
{
    return c == u'\t' || c.category() == QChar::Separator_Space;
}

bool isBlankOrLineBreak(QChar c)
{
    // \n to \r covers line feed, vertical tab, form feed and carriage return; 0x85 is the
    // next-line character.
    return isBlank(c) || (c >= u'\n' && c <= u'\r') || c == QChar(0x85) ||
           c.category() == QChar::Separator_Line || c.category() == QChar::Separator_Paragraph;
}

template <typename Predicate> bool hasContentBesides(const QString& text, Predicate skipped)
{
    for (QChar c : text) {
        if (!skipped(c))
            return true;
    }
    return false;
}

} // namespace

bool hasContentBesidesBlanks(const QString& text)
{
    return hasContentBesides(text, isBlank);
}

bool hasContentBesidesBlanksAndLineBreaks(const QString& text)
{
    return hasContentBesides(text, isBlankOrLineBreak);
}

} // namespace ringlore::vaultui
