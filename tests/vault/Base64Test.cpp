/*
 * Pins Base64::encode to the standard alphabet with '=' padding. Pins Base64::decodeStrict to
 * accepting only text that encode could itself have produced, and to returning an empty optional
 * for everything else: bad length, misplaced or missing padding, stray white space, other
 * alphabets or set unused bits.
 */
#include "vault/Base64.h"

#include <gtest/gtest.h>

using namespace ringlore;

TEST(Base64Test, EncodesStandardPadded)
{
    EXPECT_EQ(Base64::encode(QByteArray("\xfb\xff", 2)), QStringLiteral("+/8="));
    EXPECT_EQ(Base64::encode(QByteArray(12, 0)), QStringLiteral("AAAAAAAAAAAAAAAA"));
    EXPECT_EQ(Base64::encode(QByteArray()), QString());
}

TEST(Base64Test, DecodesOnlyCanonicalStandardText)
{
    struct Case {
        const char* text;
        const char* hex; // nullptr: refused
    };
    const Case cases[] = {
        {"", ""},
        {"AA==", "00"},
        {"AAE=", "0001"},
        {"AAAA", "000000"},
        {"+/8=", "fbff"},
        {"aGVsbG8=", "68656c6c6f"},
        {"A", nullptr},
        {"AA=", nullptr},
        {"AAA", nullptr},
        {"A===", nullptr},
        {"====", nullptr},
        {"AA=A", nullptr},
        {"AB==", nullptr}, // unused bits set
        {"AAF=", nullptr}, // unused bits set
        {" AAA", nullptr},
        {"AA\n==", nullptr},
        {"AAAA\n", nullptr},
        {"-_8=", nullptr}, // URL-safe alphabet
        {"AA==AA==", nullptr},
        {"aGVsbG8", nullptr}, // padding left out
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // fromLatin1 turns each byte of the case into one character, so decodeStrict sees exactly
        // the characters written in the table.
        const std::optional<QByteArray> decoded = Base64::decodeStrict(QString::fromLatin1(c.text));
        if (c.hex) {
            ASSERT_TRUE(decoded.has_value());
            EXPECT_EQ(decoded->toHex(), QByteArray(c.hex));
        } else {
            EXPECT_FALSE(decoded.has_value());
        }
    }
    // A non-ASCII character inside an otherwise well-formed group of four must be refused too.
    EXPECT_FALSE(Base64::decodeStrict(QStringLiteral("AA\u00e9=")).has_value());
}
