/*
 * Checks characterCount, which counts what the user sees as one character rather than code units
 * or code points, and decodeUtf8, which yields a string only for entirely valid UTF-8.
 */
#include "platform/Unicode.h"

#include <gtest/gtest.h>

using namespace ringlore;

TEST(Unicode, CharactersAreWhatTheUserSees)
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
    // Combining marks, skin-tone modifiers, joined sequences and a CR LF pair each count as one;
    // four regional indicators make two flags.
    for (const auto& c : cases)
        EXPECT_EQ(characterCount(c.text), c.count) << c.text.toStdString();
}

TEST(Unicode, Utf8IsDecodedOnlyWhenEveryByteIsValid)
{
    // Empty bytes decode to an empty string, not to a failure.
    EXPECT_EQ(decodeUtf8(QByteArray()), QString());
    EXPECT_EQ(decodeUtf8("caf\xC3\xA9 \xF0\x9F\x91\x8D"), QStringLiteral("caf\u00E9 \U0001F44D"));
    // Each sample holds an invalid or cut-short sequence, so decodeUtf8 must return no value, even
    // when the text before it is valid.
    for (const char* bytes : {
             "caf\xE9",          // Latin-1
             "\xC0\xAF",         // overlong "/"
             "\xED\xA0\x80",     // a UTF-16 surrogate
             "\xF4\x90\x80\x80", // past U+10FFFF
             "ab\xE2\x82",       // cut short at the end
         })
        EXPECT_FALSE(decodeUtf8(bytes)) << bytes;
}
