/*
 * Checks InitialsBadge::initials against a table of UTF-8 names, with SCOPED_TRACE naming the row
 * so one failing case does not hide the others.
 */
#include "widgets/InitialsBadge.h"

#include <gtest/gtest.h>

using namespace ringlore;

TEST(InitialsBadgeTest, FirstCharactersOfTheFirstTwoWordsUpperCased)
{
    struct Case {
        const char* name;
        const char* initials;
    };
    // Empty and all-blank names expect "?", and "ßen" expects two letters for one, since
    // upper-casing can lengthen a string.
    const Case cases[] = {
        {"Ada Lovelace", "AL"},
        {"ada king lovelace", "AK"},
        {"Plato", "P"},
        {"  two   spaces ", "TS"},
        {"Jean-Luc Picard", "JP"},
        {"émile zola", "ÉZ"},
        {"e\u0301mile zola", "E\u0301Z"}, // a whole character, mark included
        {"ßen x", "SSX"},
        {"Ada\tLovelace", "A"}, // only U+0020 separates words
        {"", "?"},
        {"   ", "?"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(InitialsBadge::initials(QString::fromUtf8(c.name)),
                  QString::fromUtf8(c.initials));
    }
}
