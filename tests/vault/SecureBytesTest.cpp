/*
 * Checks cleanse on both QString and QByteArray through one typed test suite. A WipeLog fake
 * records every wipe cleanse performs, so the tests can count wipes and confirm they stayed inside
 * the text's own block. A text held alone, in each of several edited shapes, must have its whole
 * allocation zeroed, including free room before and after its units, while keeping its size.
 * Shared, null, static and raw texts must see no wipe and keep what they read.
 */
#include "vault/SecureBytes.h"

#include "fakes/WipeLog.h"

#include <QByteArray>
#include <QString>
#include <algorithm>
#include <functional>
#include <gtest/gtest.h>
#include <optional>
#include <type_traits>
#include <vector>

using namespace ringlore;
using namespace ringlore::test;

namespace {

template <typename Text> Text filled(qsizetype size, char16_t unit)
{
    // value_type is QChar for QString and char for QByteArray; converting the unit lets one helper
    // build either kind.
    return Text(size, typename Text::value_type(unit));
}

template <typename Text> Text secret(qsizetype size)
{
    return filled<Text>(size, u'S');
}

// A text in the shape some editing left it in.
template <typename Text> struct Shaped {
    const char* state;
    std::function<Text()> make;
    qsizetype roomBefore = 0; // the free units it leaves before data(), at least
};

// Texts that hold their units alone. Growing at the front leaves free room before data();
// shortening at the front leaves the old units there.
template <typename Text> std::vector<Shaped<Text>> ownedTexts()
{
    // roomBefore is checked as a lower bound before cleansing, so a shape that stops leaving free
    // room at the front fails the test instead of quietly dropping the case it covers.
    return {
        {"grown at its front",
         [] {
             Text text = secret<Text>(24);
             text.insert(0, secret<Text>(4));
             return text;
         },
         8},
        {"grown at its front after a reserve",
         [] {
             Text text;
             text.reserve(64);
             text.append(secret<Text>(40));
             text.prepend(secret<Text>(1));
             return text;
         },
         8},
        {"shortened at its front",
         [] {
             Text text = secret<Text>(40);
             text.remove(0, 24);
             return text;
         },
         24},
        {"reserved",
         [] {
             Text text;
             text.reserve(100);
             text.append(secret<Text>(16));
             return text;
         }},
        {"chopped",
         [] {
             Text text = secret<Text>(40);
             text.chop(12);
             return text;
         }},
        {"emptied",
         [] {
             Text text = secret<Text>(40);
             text.truncate(0);
             return text;
         }},
    };
}

// Whether all the room a text has, before, in and after its units, is zero.
template <typename Text> bool roomIsZero(Text& text)
{
    const auto& storage = text.data_ptr();
    // data() minus the free units before it is the start of the allocation, and
    // constAllocatedCapacity spans all of it. Leftover units from removed, chopped or truncated
    // text are therefore checked as well.
    const auto* room = storage.data() - storage.freeSpaceAtBegin();
    return std::all_of(room, room + storage.constAllocatedCapacity(),
                       [](auto unit) { return unit == 0; });
}

template <typename Text> Text staticText()
{
    if constexpr (std::is_same_v<Text, QString>)
        return QStringLiteral("static text");
    else
        return QByteArrayLiteral("static text");
}

template <typename Text> class CleanseTest : public testing::Test {
};

using Texts = testing::Types<QString, QByteArray>;
TYPED_TEST_SUITE(CleanseTest, Texts);

} // namespace

TYPED_TEST(CleanseTest, OverwritesAllTheRoomOfATextHeldAloneAndNothingOutsideIt)
{
    for (const Shaped<TypeParam>& shaped : ownedTexts<TypeParam>()) {
        SCOPED_TRACE(shaped.state);
        TypeParam text = shaped.make();
        // The shapes must be held alone; a shared text is the case the next test expects cleanse
        // to leave untouched.
        ASSERT_FALSE(text.data_ptr().isShared());
        ASSERT_GE(text.data_ptr().freeSpaceAtBegin(), shaped.roomBefore);
        const qsizetype size = text.size();
        // The block is captured before cleanse, so allWithin checks each wipe against the
        // allocation as it was.
        const WipeLog::Block block = WipeLog::blockOf(text);
        WipeLog::clear();

        cleanse(text);
        EXPECT_EQ(WipeLog::count(), 1u);
        EXPECT_TRUE(WipeLog::allWithin(block));
        EXPECT_TRUE(roomIsZero(text));
        // The size is unchanged: units are zeroed in place, not removed.
        EXPECT_EQ(text, filled<TypeParam>(size, 0));
    }
}

// Units another holder still reads are left to that holder; units the text does not own
// (none, static, raw) are not written at all.
TYPED_TEST(CleanseTest, LeavesUnitsItDoesNotHoldAlone)
{
    static const typename TypeParam::value_type raw[] = {'R', 'R', 'R'};
    // kept shares its units with the shared case's copy, so checking it after the loop shows that
    // cleansing the copy left the other holder's units intact.
    const TypeParam kept = secret<TypeParam>(24);
    const struct {
        const char* state;
        std::function<TypeParam()> make;
        TypeParam reads;
    } cases[] = {
        {"shared", [&] { return kept; }, secret<TypeParam>(24)},
        {"null", [] { return TypeParam(); }, TypeParam()},
        {"static", [] { return staticText<TypeParam>(); }, staticText<TypeParam>()},
        {"raw", [] { return TypeParam::fromRawData(raw, 3); }, filled<TypeParam>(3, u'R')},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.state);
        TypeParam text = c.make();
        WipeLog::clear();
        cleanse(text);
        EXPECT_EQ(WipeLog::count(), 0u);
        EXPECT_EQ(text, c.reads);
    }
    EXPECT_EQ(kept, secret<TypeParam>(24));
    EXPECT_EQ(TypeParam::fromRawData(raw, 3), filled<TypeParam>(3, u'R'));

    if constexpr (std::is_same_v<TypeParam, QString>) {
        // An empty optional QString is accepted as well and causes no wipe.
        std::optional<QString> none;
        cleanse(none);
        EXPECT_EQ(WipeLog::count(), 0u);
    }
}
