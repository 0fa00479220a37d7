#include "records/PhoneKey.h"

#include <gtest/gtest.h>

using namespace ringlore;

TEST(PhoneKeyTest, KeepsTheLastTenCharactersThatRepresentNumbers)
{
    struct Case {
        const char* number;
        const char* key;
    };
    const Case cases[] = {
        {"+1 (555) 123-4567", "5551234567"},
        {"555-123-4567", "5551234567"},
        {"5551234567", "5551234567"},
        // International and national forms agree on the last ten digits.
        {"+44 20 7946 0958", "2079460958"},
        {"020 7946 0958", "2079460958"},
        {"12345", "12345"},
        {"*#31#911", "31911"},
        {"", ""},
        {"no digits here", ""},
        {"+ ( ) - . * #", ""},
        // Other scripts' digits are kept as they are, not turned into ASCII.
        {"٥٥٥١٢٣٤٥٦٧", "٥٥٥١٢٣٤٥٦٧"},
        {"+1 ٥٥٥-١٢٣-٤٥٦٧", "٥٥٥١٢٣٤٥٦٧"},
        {"+1 ٥٥٥ 4567", "1٥٥٥4567"},
        {"５５５－１２３４", "５５５１２３４"},
        {"९८७६५४३२१०९", "८७६५४३२१०९"},
        // Other numeric characters: fractions, superscripts, circled numbers, Roman numerals.
        {"½²①Ⅻx", "½²①Ⅻ"},
        // Outside the Basic Multilingual Plane: mathematical bold digits.
        {"𝟏𝟐𝟑-𝟒𝟓", "𝟏𝟐𝟑𝟒𝟓"},
        // A digit with a combining mark is one character and is kept whole; a letter with
        // one is dropped whole.
        {"1\u20E3 2\u20E3 a\u0301", "1\u20E32\u20E3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.number);
        EXPECT_EQ(phoneKey(QString::fromUtf8(c.number)), QString::fromUtf8(c.key));
    }
}

TEST(PhoneKeyTest, CountsUserPerceivedCharactersNotCodeUnits)
{
    QString keycaps;
    for (int i = 0; i < 10; ++i)
        keycaps += QString::number(i) + QChar(0x20E3);
    // Eleven characters in front of the keycaps; only the ten keycaps stay.
    EXPECT_EQ(phoneKey(QStringLiteral("12345678901") + keycaps), keycaps);
    EXPECT_EQ(keycaps.size(), 20);

    const QString bold = QString::fromUtf8("𝟎𝟏𝟐𝟑𝟒𝟓𝟔𝟕𝟖𝟗");
    EXPECT_EQ(phoneKey(QStringLiteral("9") + bold), bold);
}

TEST(PhoneKeyTest, ArabicIndicDigitsDoNotMatchTheirAsciiForm)
{
    EXPECT_NE(phoneKey(QString::fromUtf8("٥٥٥١٢٣٤٥٦٧")), phoneKey(QStringLiteral("5551234567")));
}

TEST(PhoneKeyTest, LoneSurrogatesAreDropped)
{
    QString number = QStringLiteral("555");
    number.append(QChar(0xD835));
    number.append(QStringLiteral("1234"));
    number.append(QChar(0xDFCF));
    EXPECT_EQ(phoneKey(number), QStringLiteral("5551234"));
}

TEST(PhoneKeyTest, PhoneDigitsKeepsWhatTheKeyKeepsWithoutTheCut)
{
    struct Case {
        const char* number;
        const char* digits;
    };
    const Case cases[] = {
        {"+44 (0) 20 7946 0958 ext. 12", "440207946095812"},
        {"+1 ٥٥٥-١٢٣-٤٥٦٧ 89", "1٥٥٥١٢٣٤٥٦٧89"},
        {"1\u20E3 2\u20E3 3\u20E3 4\u20E3 5\u20E3 6\u20E3 7\u20E3 8\u20E3 9\u20E3 0\u20E3 1\u20E3",
         "1\u20E32\u20E33\u20E34\u20E35\u20E36\u20E37\u20E38\u20E39\u20E30\u20E31\u20E3"},
        {"no digits", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.number);
        const QString number = QString::fromUtf8(c.number);
        EXPECT_EQ(phoneDigits(number), QString::fromUtf8(c.digits));
        EXPECT_TRUE(phoneDigits(number).endsWith(phoneKey(number)));
    }
}
