/*
 * Checks two text predicates against a table of inputs. Spaces of any width and tabs never count
 * as content. Line breaks, including the Unicode line and paragraph separators, NEL, vertical tab
 * and form feed, count only for hasContentBesidesBlanks. Any other character counts for both.
 */
#include "vault_ui/TextRules.h"

#include <gtest/gtest.h>

using namespace ringlore::vaultui;

TEST(TextRules, BlanksAtTheEndsAreNotContentLineBreaksOnlyForTheWiderRule)
{
    const struct {
        QString text;
        bool besidesBlanks;
        bool besidesBlanksAndLineBreaks;
    } cases[] = {
        {QString(), false, false},
        {QStringLiteral(" \t\u00A0\u3000"), false, false}, // spaces of any width and tabs
        {QStringLiteral("\n"), true, false},
        {QStringLiteral(" \r\n\t"), true, false},
        {QStringLiteral("\u2028\u2029\u0085\u000B\u000C"), true, false},
        {QStringLiteral("  a  "), true, true},
        {QStringLiteral("\n.\n"), true, true},
    };
    for (const auto& c : cases) {
        // The input is streamed after each check, so a failing row names the text that broke it.
        EXPECT_EQ(hasContentBesidesBlanks(c.text), c.besidesBlanks) << c.text.toStdString();
        EXPECT_EQ(hasContentBesidesBlanksAndLineBreaks(c.text), c.besidesBlanksAndLineBreaks)
            << c.text.toStdString();
    }
}
