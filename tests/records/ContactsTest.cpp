/*
 * Tests the contacts side of the records. It covers the vCard parser on hand-written cards and
 * very long folded lines, and the map from normalized phone numbers to names built from fixture
 * files, a folder and odd files. It also covers MacContacts' refresh and access flow, with a real
 * settings file and a scripted source chooser. A refresh only reads a source already stored in the
 * settings, while openPrivacySettings is what asks the chooser. A cancel with no earlier choice is
 * stored as a refusal.
 */
#include "platform/Settings.h"
#include "records/MacContacts.h"
#include "records/VCardParser.h"
#include "support/HangGuard.h"
#include "support/LogCapture.h"
#include "support/QtPrinting.h"
#include "support/RunTask.h"

#include <QDir>
#include <QFile>
#include <QFuture>
#include <QPromise>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <qcoro/qcorofuture.h>
#include <stdexcept>
#include <sys/stat.h>

namespace ringlore {
namespace {

using test::HangGuard;
using test::LogCapture;
using test::runTask;
using Names = MacContacts::NameMap;

QString fixture(const QString& name)
{
    // VCARD_FIXTURES is a directory path given at build time; names are files or folders inside
    // it.
    return QStringLiteral(VCARD_FIXTURES "/") + name;
}

std::vector<VCardContact> parse(const char* text)
{
    return parseVCards(QByteArray(text));
}

// ---- parser ----

struct ParseCase {
    const char* label;
    const char* text;
    // Each contact is its name, its first ORG component and its phone numbers, as the cases show.
    std::vector<VCardContact> expected;

    friend void PrintTo(const ParseCase& c, std::ostream* os) { *os << c.label; }
};

class VCardParse : public testing::TestWithParam<ParseCase> {};

TEST_P(VCardParse, GivesTheContacts)
{
    EXPECT_EQ(parse(GetParam().text), GetParam().expected) << GetParam().label;
}

// N's parts (family;given;additional;prefix;suffix) are joined as prefix, given, additional,
// family, suffix, with commas in additional read as spaces. In ORG, escaped ";" and "," stay
// literal. A fold inside a quoted parameter keeps its ":" from starting the value. An encoding
// parameter is only complete after unfolding, and then a trailing "=" joins "Ana" with "=20Sol".
// "=ZZ" is no hex pair and "=4" is cut short, so both stay as written.
INSTANTIATE_TEST_SUITE_P(
    Cases, VCardParse,
    testing::Values(
        ParseCase{"FN wins over N",
                  "BEGIN:VCARD\nFN:Ann Lee\nN:Lee;Ann;;;\nEND:VCARD\n",
                  {{"Ann Lee", "", {}}}},
        ParseCase{"N in prefix given middle family suffix order",
                  "BEGIN:VCARD\r\nN:Public;John;Quincy,Q.;Dr.;Jr.\r\nEND:VCARD\r\n",
                  {{"Dr. John Quincy Q. Public Jr.", "", {}}}},
        ParseCase{"empty FN falls back to N",
                  "BEGIN:VCARD\nFN: \nN:Ito;Ken\nEND:VCARD\n",
                  {{"Ken Ito", "", {}}}},
        ParseCase{"first ORG component, escapes undone",
                  "BEGIN:VCARD\nORG:A\\;B\\, C;Dept\nORG:Second\nEND:VCARD\n",
                  {{"", "A;B, C", {}}}},
        ParseCase{"group prefix and lower-case names",
                  "begin:vcard\nitem7.tel;type=pref:555 0100 123\nitem7.X-ABLabel:x\nfn:Al\n"
                  "end:vcard\n",
                  {{"Al", "", {"555 0100 123"}}}},
        ParseCase{"tel URI loses scheme and parameters",
                  "BEGIN:VCARD\nTEL;VALUE=uri:TEL:+1-202-555-0173;ext=4\nEND:VCARD\n",
                  {{"", "", {"+1-202-555-0173"}}}},
        ParseCase{"quoted parameter value holding ':' and ';'",
                  "BEGIN:VCARD\nTEL;TYPE=\"a:b;c\":+44 20 5555 0101\nEND:VCARD\n",
                  {{"", "", {"+44 20 5555 0101"}}}},
        ParseCase{"fold with a tab",
                  "BEGIN:VCARD\nFN:Rosa\n\t Park\nEND:VCARD\n",
                  {{"Rosa Park", "", {}}}},
        ParseCase{"bare QUOTED-PRINTABLE parameter",
                  "BEGIN:VCARD\nFN;QUOTED-PRINTABLE:Ana=20Sol\nEND:VCARD\n",
                  {{"Ana Sol", "", {}}}},
        ParseCase{"broken '=' sequences kept as they are",
                  "BEGIN:VCARD\nFN;ENCODING=QUOTED-PRINTABLE:A=ZZ=4\nEND:VCARD\n",
                  {{"A=ZZ=4", "", {}}}},
        ParseCase{"byte order mark",
                  "\xEF\xBB\xBF"
                  "BEGIN:VCARD\nFN:Bo\nEND:VCARD\n",
                  {{"Bo", "", {}}}},
        ParseCase{"properties outside a card and lines without ':' ignored",
                  "FN:Stray\nBEGIN:VCARD\nthis line is broken\n:no name\nFN:Kept\nEND:VCARD\n"
                  "TEL:555 0100 999\n",
                  {{"Kept", "", {}}}},
        ParseCase{"a card without END is dropped", "BEGIN:VCARD\nFN:Cut off\nTEL:5550100123\n", {}},
        ParseCase{"fold inside a quoted parameter, before the ':'",
                  "BEGIN:VCARD\nTEL;TYPE=\"ce\n ll:x\":+1 415\n  555 0100\nEND:VCARD\n",
                  {{"", "", {"+1 415 555 0100"}}}},
        ParseCase{"soft break once a fold completes the encoding",
                  "BEGIN:VCARD\nFN;ENCODING=QUOTED-\n PRINTABLE:Ana=\n=20Sol\nEND:VCARD\n",
                  {{"Ana Sol", "", {}}}},
        ParseCase{"empty TEL values skipped",
                  "BEGIN:VCARD\nTEL:\nTEL:tel:\nEND:VCARD\n",
                  {{"", "", {}}}}),
    [](const auto& info) { return "case" + std::to_string(info.index); });

TEST(VCardParser, LongFoldedLinesJoinWhole)
{
    // A name folded into thousands of continuation lines, and a quoted parameter whose ':'
    // comes only after them.
    QByteArray name;
    for (int i = 0; i < 20000; ++i)
        name += char('a' + i % 26);
    QByteArray card = "BEGIN:VCARD\r\nFN:";
    QByteArray label = "TEL;X-LABEL=\"";
    // Cuts the 20000 letters into 286 pieces, 285 of 70 and one of 50, each followed by a fold.
    for (qsizetype i = 0; i < name.size(); i += 70) {
        card += name.mid(i, 70) + "\r\n ";
        label += name.mid(i, 70) + "\r\n ";
    }
    // Drops the fold after the last piece so the name ends the FN line; the label keeps its last
    // fold, onto which the closing quote and value join.
    card.chop(3);
    label += "\":+1 415 555 0100";
    card += "\r\n" + label + "\r\nEND:VCARD\r\n";

    const std::vector<VCardContact> contacts = parseVCards(card);
    ASSERT_EQ(contacts.size(), 1u);
    EXPECT_EQ(contacts[0].fullName, QString::fromLatin1(name));
    EXPECT_EQ(contacts[0].phones, QStringList{"+1 415 555 0100"});
}

// ---- names map ----

TEST(ContactNames, FixtureFilesGiveTheExpectedNames)
{
    struct Case {
        const char* source;
        Names expected;
    };
    // "folder" is a directory whose files are all read into one map.
    const Case cases[] = {
        {"address-book-3.0.vcf",
         {{"4155550132", "Adaeze Okafor"},
          {"4155550199", "Adaeze Okafor"},
          {"2125550100", "Acme Plumbing, Heating & Air"},
          {"6855501234", "Sven Erik Lindqvist"}}},
        {"phone-2.1.vcf",
         {{"3612345678", QString::fromUtf8("\xC3\x89lodie Dupont")},
          {"0612345678", QString::fromUtf8("\xC3\x89lodie Dupont")},
          {"1355550123", "Hiro Tanaka"},
          {"3055501234", QString::fromUtf8("J\xC3\xB6rg M\xC3\xBCller")}}},
        {"card-4.0.vcf",
         {{"4915550147", QString::fromUtf8("Mar\xC3\xAD"
                                           "a Jos\xC3\xA9 Garc\xC3\xAD"
                                           "a")},
          {"4935550148", QString::fromUtf8("Mar\xC3\xAD"
                                           "a Jos\xC3\xA9 Garc\xC3\xAD"
                                           "a")}}},
        {"folder", {{"4155550132", "First File Person"}, {"6175550110", "Second File Person"}}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MacContacts::loadNames(fixture(c.source)), c.expected) << c.source;
}

TEST(ContactNames, FirstContactKeepsASharedNumberAndShortCodesAreSkipped)
{
    Names names;
    // "+1 415 555 0100" and "(415) 555-0100" both become 4155550100, as the expectation shows;
    // "911" is too short to keep.
    MacContacts::addContact({"Ann", "", {"+1 415 555 0100", "(415) 555-0100", "911"}}, names);
    // Bob's first number is Ann's again, so Ann keeps it; only 4155550111 is added, under the
    // company name.
    MacContacts::addContact({"", "Bob's Garage", {"415-555-0100", "4155550111"}}, names);
    // No name and no company: the number is not added.
    MacContacts::addContact({"", "", {"4155550122"}}, names);
    EXPECT_EQ(names, (Names{{"4155550100", "Ann"}, {"4155550111", "Bob's Garage"}}));
}

TEST(ContactNames, EmptyFolderBinaryFileAndMissingFileGiveNothing)
{
    QTemporaryDir dir;
    QFile binary(dir.filePath("noise.vcf"));
    ASSERT_TRUE(binary.open(QIODevice::WriteOnly));
    // 64 KiB of bytes in a repeating pattern, none of it a vCard.
    QByteArray bytes(65536, '\0');
    for (int i = 0; i < bytes.size(); ++i)
        bytes[i] = char((i * 7919) & 0xff);
    binary.write(bytes);
    binary.close();
    // An existing folder with no files in it.
    QDir(dir.path()).mkdir("empty");

    EXPECT_TRUE(MacContacts::loadNames(dir.filePath("empty")).isEmpty());
    EXPECT_TRUE(MacContacts::loadNames(binary.fileName()).isEmpty());
    EXPECT_TRUE(MacContacts::loadNames(dir.filePath("missing.vcf")).isEmpty());
}

// A named pipe nobody writes, where a chosen file was, is refused without waiting for a writer.
TEST(ContactNames, ANamedPipeIsRefusedWithoutWaiting)
{
    QTemporaryDir dir;
    const QString pipe = dir.filePath("pipe.vcf");
    // A FIFO with no writer: opening it to read would block until one appears.
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    const HangGuard guard("Reading contacts from a named pipe");
    EXPECT_TRUE(MacContacts::loadNames(pipe).isEmpty());
}

// ---- access and refresh ----

// A choice that stays open until gate finishes, then gives *answer.
QCoro::Task<std::optional<QString>> answerOn(QFuture<void> gate,
                                             const std::optional<QString>* answer)
{
    // Suspends until the promise behind gate finishes, then reads *answer, so the test can set the
    // answer late.
    co_await gate;
    co_return *answer;
}

class ContactsRefresh : public testing::Test {
protected:
    QTemporaryDir scratch;
    std::shared_ptr<Settings> settings =
        std::make_shared<Settings>(scratch.filePath("settings.ini"));

    // A chooser that answers with the queued results and counts its calls.
    MacContacts::SourceChooser chooser(std::vector<std::optional<QString>> answers)
    {
        // Each call takes the next queued answer; an empty queue makes the call throw, which
        // AChooserThatFailsChangesNothing relies on.
        answersLeft = std::move(answers);
        return [this]() -> QCoro::Task<std::optional<QString>> {
            ++chooserCalls;
            if (answersLeft.empty())
                throw std::runtime_error("no answer");
            std::optional<QString> answer = answersLeft.front();
            answersLeft.erase(answersLeft.begin());
            co_return answer;
        };
    }

    std::vector<std::optional<QString>> answersLeft;
    // Shared by every chooser the fixture makes, so it counts across several MacContacts in one
    // test.
    int chooserCalls = 0;
};

TEST_F(ContactsRefresh, StartsEmptyAndAllowed)
{
    MacContacts contacts(settings, chooser({}));
    EXPECT_TRUE(contacts.names().isEmpty());
    EXPECT_FALSE(contacts.denied());
    EXPECT_EQ(chooserCalls, 0);
}

TEST_F(ContactsRefresh, RefreshNeverAsksAndAChoiceMadeOnRequestLoads)
{
    MacContacts contacts(settings, chooser({fixture("folder")}));
    int namesSignals = 0;
    QObject::connect(&contacts, &MacContacts::namesChanged, [&] { ++namesSignals; });

    runTask(contacts.refresh()); // at every launch and show: nothing is asked
    EXPECT_TRUE(contacts.denied()) << "not chosen yet: the banner offers the choice";
    EXPECT_EQ(chooserCalls, 0);
    EXPECT_FALSE(settings->contains(MacContacts::sourceKey));

    contacts.openPrivacySettings(); // the user asks for access
    ASSERT_TRUE(test::waitUntil([&] { return !contacts.names().isEmpty(); }));
    EXPECT_FALSE(contacts.denied());
    EXPECT_EQ(contacts.names().value("6175550110"), "Second File Person");
    EXPECT_EQ(settings->stringValue(MacContacts::sourceKey), fixture("folder"));

    runTask(contacts.refresh()); // the choice is remembered
    EXPECT_EQ(chooserCalls, 1);
    // One signal from the load after the choice, one from the refresh that reads the stored
    // source.
    EXPECT_EQ(namesSignals, 2);
}

TEST_F(ContactsRefresh, ACancelledChoiceIsARefusalOnDiskAndNeverAskedAgain)
{
    MacContacts contacts(settings, chooser({std::nullopt}));
    contacts.openPrivacySettings(); // answers at once: cancelled
    EXPECT_TRUE(contacts.denied());
    // On disk at once: a launch that ends without a clean quit still remembers it.
    QFile file(scratch.filePath("settings.ini"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // A cancel with no earlier choice stores an empty source.
    EXPECT_TRUE(file.readAll().contains("contactsSource="));

    MacContacts nextLaunch(std::make_shared<Settings>(scratch.filePath("settings.ini")),
                           chooser({}));
    // None of these refreshes asks, so the count stays at the first instance's one call.
    for (int show = 0; show < 3; ++show)
        runTask(nextLaunch.refresh());
    EXPECT_TRUE(nextLaunch.denied());
    EXPECT_EQ(chooserCalls, 1);
}

TEST_F(ContactsRefresh, ACancelKeepsAnEarlierChoiceAndOneChoiceIsAskedAtATime)
{
    settings->setValue(MacContacts::sourceKey, fixture("phone-2.1.vcf"));
    MacContacts contacts(settings, chooser({std::nullopt}));
    contacts.openPrivacySettings();
    // The cancel leaves the earlier choice in place.
    EXPECT_EQ(settings->stringValue(MacContacts::sourceKey), fixture("phone-2.1.vcf"));

    // A chooser that stays open until the test answers.
    QPromise<void> answered;
    answered.start();
    std::optional<QString> answer;
    int asked = 0;
    contacts.setSourceChooser([&] {
        ++asked;
        return answerOn(answered.future(), &answer);
    });
    contacts.openPrivacySettings();
    // The first choice is still open, so this does not call the chooser again.
    contacts.openPrivacySettings(); // while the first is open
    EXPECT_EQ(asked, 1);
    answer = fixture("card-4.0.vcf");
    answered.finish();
    ASSERT_TRUE(test::waitUntil([&] { return contacts.names().contains("4915550147"); }));
}

TEST_F(ContactsRefresh, AChooserThatFailsChangesNothing)
{
    MacContacts contacts(settings, chooser({}));
    // The chooser throws on its first call; the settings stay without a source.
    contacts.openPrivacySettings();
    EXPECT_FALSE(settings->contains(MacContacts::sourceKey));

    // No chooser at all: asking changes nothing, and with no stored source the refresh reports
    // denied.
    MacContacts noChooser(settings, {});
    noChooser.openPrivacySettings();
    runTask(noChooser.refresh());
    EXPECT_TRUE(noChooser.denied());
}

TEST_F(ContactsRefresh, UnreadableSourceIsDeniedAndKeepsTheNames)
{
    settings->setValue(MacContacts::sourceKey, fixture("card-4.0.vcf"));
    MacContacts contacts(settings, chooser({}));
    runTask(contacts.refresh());
    const Names loaded = contacts.names();
    ASSERT_FALSE(loaded.isEmpty());

    // Points the source at a file that does not exist.
    settings->setValue(MacContacts::sourceKey, scratch.filePath("gone.vcf"));
    runTask(contacts.refresh());
    EXPECT_TRUE(contacts.denied());
    // The names loaded before stay shown.
    EXPECT_EQ(contacts.names(), loaded);
}

// A source that is no regular file is refused access, and the log says why.
TEST_F(ContactsRefresh, ANamedPipeAsTheSourceIsDeniedAndTheLogSaysWhy)
{
    const QString pipe = scratch.filePath("pipe.vcf");
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    settings->setValue(MacContacts::sourceKey, pipe);
    MacContacts contacts(settings, chooser({}));
    const LogCapture log;
    const HangGuard guard("A refresh of contacts from a named pipe");
    runTask(contacts.refresh());
    EXPECT_TRUE(contacts.denied());
    // The log names the path and why it was refused.
    EXPECT_EQ(log.messages("ringlore.records"),
              QStringList{"The contacts at " + pipe + " cannot be read: it is not a regular file"});
}

TEST_F(ContactsRefresh, ChoosingASourceInTheSettingsStandInAllowsAndLoads)
{
    // An empty stored source reads as a refusal, so refresh reports denied without asking.
    settings->setValue(MacContacts::sourceKey, QString());
    MacContacts contacts(settings, chooser({std::nullopt, fixture("phone-2.1.vcf")}));
    runTask(contacts.refresh());
    ASSERT_TRUE(contacts.denied());
    EXPECT_EQ(chooserCalls, 0);

    contacts.openPrivacySettings(); // cancelled: nothing changes
    EXPECT_TRUE(contacts.denied());
    EXPECT_EQ(settings->stringValue(MacContacts::sourceKey), QString());

    // The second queued answer is a file, which is stored and loaded.
    contacts.openPrivacySettings();
    ASSERT_TRUE(test::waitUntil([&] { return !contacts.names().isEmpty(); }));
    EXPECT_FALSE(contacts.denied());
    EXPECT_EQ(contacts.names().value("1355550123"), "Hiro Tanaka");
}

} // namespace
} // namespace ringlore
