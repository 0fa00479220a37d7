#include "vault_ui/TextRules.h"

#include <gtest/gtest.h>

using namespace ringlore::vaultui;

TEST(TextRules, CharactersAreWhatTheUserSees)
{
    const struct {
        QString text;
        qsizetype count;
    } cases[] = {
        {QString(), 0},
        {QStringLiteral("  ab  "), 6},
        {QStringLiteral("e\u0301"), 1},                                    // e + combining acute
        {QStringLiteral("\U0001F44D\U0001F3FD"), 1},                       // thumbs up, skin tone
        {QStringLiteral("\U0001F468\u200D\U0001F469\u200D\U0001F467"), 1}, // family, joined
        {QStringLiteral("\U0001F1E9\U0001F1EA\U0001F1EB\U0001F1F7"), 2},   // two flags
        {QStringLiteral("\r\n"), 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(characterCount(c.text), c.count) << c.text.toStdString();
}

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
        EXPECT_EQ(hasContentBesidesBlanks(c.text), c.besidesBlanks) << c.text.toStdString();
        EXPECT_EQ(hasContentBesidesBlanksAndLineBreaks(c.text), c.besidesBlanksAndLineBreaks)
            << c.text.toStdString();
    }
}
