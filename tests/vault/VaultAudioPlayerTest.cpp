#include "vault/VaultAudioPlayer.h"

#include "fakes/FakeClipBackend.h"
#include "support/FileModes.h"
#include "support/RunTask.h"
#include "support/ScratchHome.h"

#include <QAudioDevice>
#include <QCoreApplication>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMediaDevices>
#include <QtEndian>
#include <algorithm>
#include <cctype>
#include <deque>
#include <gtest/gtest.h>
#include <unistd.h>

using namespace ringlore;
using namespace ringlore::test;

// The sound server's client library keeps its context for the life of the process.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libpulse.so\n";
}

namespace {

// What the player made in the runtime directory; the sound server's client may keep its own
// things there.
QStringList clipDirectories(const QString& runtimeDir)
{
    return QDir(runtimeDir)
        .entryList({QStringLiteral("ringlore-audio-*")}, QDir::AllEntries | QDir::Hidden);
}

// A short WAV file: 8 kHz, 8-bit mono silence.
QByteArray shortWav(int samples = 800)
{
    QByteArray wav;
    auto u32 = [&](quint32 v) {
        const quint32 le = qToLittleEndian(v);
        wav.append(reinterpret_cast<const char*>(&le), 4);
    };
    auto u16 = [&](quint16 v) {
        const quint16 le = qToLittleEndian(v);
        wav.append(reinterpret_cast<const char*>(&le), 2);
    };
    wav.append("RIFF");
    u32(36 + samples);
    wav.append("WAVEfmt ");
    u32(16);
    u16(1);    // PCM
    u16(1);    // mono
    u32(8000); // sample rate
    u32(8000); // byte rate
    u16(1);    // block align
    u16(8);    // bits per sample
    wav.append("data");
    u32(samples);
    wav.append(QByteArray(samples, char(0x80)));
    return wav;
}

class VaultAudioPlayerTest : public testing::Test {
protected:
    VaultAudioPlayerTest()
    {
        auto made = std::make_unique<FakeClipBackend>(home.runtimeDir());
        backend = made.get();
        clips = made->clips;
        player = std::make_unique<VaultAudioPlayer>(std::move(made));
    }

    int files() const { return FakeClipBackend::filesUnder(home.runtimeDir()); }

    // Everything the player made under the runtime directory is gone, directories included.
    bool runtimeDirEmpty() const
    {
        return QDir(home.runtimeDir())
            .isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    }

    test::ScratchHome home;
    FakeClipBackend* backend = nullptr;
    std::shared_ptr<std::deque<FakeClipBackend::Clip>> clips;
    std::unique_ptr<VaultAudioPlayer> player;
    const QByteArray wav = shortWav();
};

} // namespace

TEST_F(VaultAudioPlayerTest, PlaysFromAPrivateFileThatIsGoneWhenToggledOff)
{
    player->toggle(QStringLiteral("A"), wav, QStringLiteral("memo.wav"));
    EXPECT_EQ(player->playingId(), QStringLiteral("A"));
    ASSERT_EQ(clips->size(), 1u);
    const FakeClipBackend::Clip& clip = clips->front();
    EXPECT_EQ(clip.bytesAtStart, wav);
    const QFileInfo file(clip.path);
    EXPECT_TRUE(file.fileName().startsWith(QStringLiteral("ringlore-vault-")));
    EXPECT_TRUE(file.fileName().endsWith(QStringLiteral(".wav")));
    EXPECT_EQ(file.fileName().size(), QStringLiteral("ringlore-vault-.wav").size() + 36);
    EXPECT_EQ(permissionBits(clip.path), 0600);
    EXPECT_EQ(permissionBits(file.path()), 0700);
    EXPECT_EQ(file.dir().absolutePath().section(u'/', 0, -2),
              QDir(home.runtimeDir()).absolutePath());

    player->toggle(QStringLiteral("A"), wav, QStringLiteral("memo.wav"));
    EXPECT_EQ(player->playingId(), std::nullopt);
    EXPECT_TRUE(clip.dropped);
    EXPECT_EQ(clips->size(), 1u);
    EXPECT_TRUE(runtimeDirEmpty());
}

TEST_F(VaultAudioPlayerTest, SwitchingStopsTheFirstClipAndDeletesItsFileBeforeTheNextStarts)
{
    player->toggle(QStringLiteral("A"), wav, QStringLiteral("a.wav"));
    player->toggle(QStringLiteral("B"), wav, QStringLiteral("b.m4a"));
    ASSERT_EQ(clips->size(), 2u);
    EXPECT_TRUE((*clips)[0].dropped);
    EXPECT_FALSE(QFileInfo::exists((*clips)[0].path));
    EXPECT_EQ((*clips)[1].filesAtStart, 1);
    EXPECT_EQ(player->playingId(), QStringLiteral("B"));
    EXPECT_EQ(files(), 1);
}

TEST_F(VaultAudioPlayerTest, ClipEndingByItselfLeavesNothing)
{
    int announced = 0;
    QObject::connect(player.get(), &VaultAudioPlayer::playingIdChanged, [&] { ++announced; });
    player->toggle(QStringLiteral("A"), wav, QStringLiteral("a.wav"));
    clips->front().ended();
    QCoreApplication::processEvents();
    EXPECT_EQ(player->playingId(), std::nullopt);
    EXPECT_TRUE(runtimeDirEmpty());
    EXPECT_GE(announced, 2);

    // The end of a clip that was already replaced does not stop its successor.
    player->toggle(QStringLiteral("B"), wav, QStringLiteral("b.wav"));
    player->toggle(QStringLiteral("C"), wav, QStringLiteral("c.wav"));
    (*clips)[1].ended();
    QCoreApplication::processEvents();
    EXPECT_EQ(player->playingId(), QStringLiteral("C"));
    EXPECT_EQ(files(), 1);
}

TEST_F(VaultAudioPlayerTest, PlayerThatGoesSilencesItsClipAndDeletesTheFile)
{
    player->toggle(QStringLiteral("A"), wav, QStringLiteral("a.wav"));
    ASSERT_EQ(files(), 1);
    player.reset();
    EXPECT_TRUE(clips->front().dropped);
    EXPECT_TRUE(runtimeDirEmpty());
    // A late end from the platform finds no player and does nothing.
    clips->front().ended();
    QCoreApplication::processEvents();
}

TEST_F(VaultAudioPlayerTest, ClipThatCannotStartLeavesThePlayerIdleWithoutAFile)
{
    player->toggle(QStringLiteral("A"), wav, QStringLiteral("a.wav"));
    backend->starts = false;
    player->toggle(QStringLiteral("B"), QByteArray("not audio"), QStringLiteral("b.wav"));
    EXPECT_EQ(player->playingId(), std::nullopt);
    EXPECT_TRUE(clips->front().dropped);
    EXPECT_TRUE(runtimeDirEmpty());
}

// The file name takes only a plain extension from a clip's name; a name from a backup can
// never steer where the file goes.
TEST_F(VaultAudioPlayerTest, ExtensionComesFromThePlainEndOfTheName)
{
    const std::pair<const char*, const char*> cases[] = {
        {"memo.wav", ".wav"},
        {"MEMO.WAV", ".WAV"},
        {"archive.tar.mp3", ".mp3"},
        {"memo", ".m4a"},
        {"", ".m4a"},
        {".wav", ".m4a"},
        {"memo.", ".m4a"},
        {"dir.d/memo", ".m4a"},
        {"memo.mp3/", ".mp3"},
        {"memo.abcdefghij", ".abcdefghij"},
        {"memo.abcdefghijk", ".m4a"},
        {"memo.w v", ".m4a"},
        {"memo.wäv", ".m4a"},
        {"x.../../../etc/passwd", ".m4a"},
        {"x./../../tmp/evil", ".m4a"},
    };
    for (const auto& [name, suffix] : cases) {
        player->toggle(QString::fromUtf8(name), wav, QString::fromUtf8(name));
        const QFileInfo file(clips->back().path);
        EXPECT_TRUE(file.fileName().endsWith(QString::fromUtf8(suffix)))
            << name << " -> " << file.fileName().toStdString();
        EXPECT_EQ(file.dir().absolutePath().section(u'/', 0, -2),
                  QDir(home.runtimeDir()).absolutePath())
            << name;
    }
}

// Bytes the platform does not read as audio: the clip ends without ever having played, and
// no playing id is published on the way.
TEST_F(VaultAudioPlayerTest, BytesThatAreNotAudioNeverShowAsPlaying)
{
    std::vector<std::optional<QString>> published;
    QObject::connect(player.get(), &VaultAudioPlayer::playingIdChanged,
                     [&] { published.push_back(player->playingId()); });
    backend->readsAsAudio = false;
    player->toggle(QStringLiteral("B"), QByteArray("not audio"), QStringLiteral("b.wav"));
    EXPECT_EQ(player->playingId(), std::nullopt);
    EXPECT_EQ(files(), 1); // loading
    clips->back().ended();
    QCoreApplication::processEvents();
    EXPECT_EQ(player->playingId(), std::nullopt);
    EXPECT_TRUE(runtimeDirEmpty());
    EXPECT_EQ(std::count(published.begin(), published.end(), QStringLiteral("B")), 0);

    // Audio the platform reads after a while shows as playing from then on.
    player->toggle(QStringLiteral("C"), wav, QStringLiteral("c.wav"));
    EXPECT_EQ(player->playingId(), std::nullopt);
    clips->back().started();
    EXPECT_EQ(player->playingId(), QStringLiteral("C"));
    // A late word from a clip already replaced changes nothing.
    (*clips)[0].started();
    EXPECT_EQ(player->playingId(), QStringLiteral("C"));
}

TEST_F(VaultAudioPlayerTest, LeftoversOfACrashAreSweptButNothingInUseOrNotOurs)
{
    const QString runtime = home.runtimeDir();
    auto makeDir = [&](const QString& name, bool withFile) {
        const QString dir = runtime + u'/' + name;
        EXPECT_TRUE(QDir().mkpath(dir));
        if (withFile) {
            QFile file(dir + QStringLiteral("/ringlore-vault-1.m4a"));
            EXPECT_TRUE(file.open(QIODevice::WriteOnly));
            file.write("decrypted audio");
        }
        return dir;
    };
    const QString uuid = QStringLiteral("0F8E6C3A-1B2D-4E5F-8A9B-0C1D2E3F4A5B");
    const QString leftover = makeDir(QStringLiteral("ringlore-audio-") + uuid, true);
    const QString nested = makeDir(QStringLiteral("ringlore-audio-1") + uuid.mid(1), true);
    makeDir(nested.section(u'/', -1) + QStringLiteral("/inner"), false);
    const QString otherPrefix = makeDir(QStringLiteral("ringlore-other-") + uuid, true);
    const QString target = makeDir(QStringLiteral("elsewhere"), true);
    const QString link = runtime + QStringLiteral("/ringlore-audio-2") + uuid.mid(1);
    ASSERT_TRUE(QFile::link(target, link));
    QString foreign;
    if (::geteuid() == 0) {
        foreign = makeDir(QStringLiteral("ringlore-audio-3") + uuid.mid(1), true);
        ASSERT_EQ(::chown(QFile::encodeName(foreign).constData(), 65534, 65534), 0);
    }
    player->toggle(QStringLiteral("A"), wav, QStringLiteral("a.wav"));
    const QString playing = clips->back().path;

    VaultAudioPlayer::sweepLeftovers();
    EXPECT_FALSE(QFileInfo::exists(leftover));
    EXPECT_FALSE(QFileInfo::exists(nested));
    EXPECT_TRUE(QFileInfo::exists(otherPrefix + QStringLiteral("/ringlore-vault-1.m4a")));
    EXPECT_TRUE(QFileInfo::exists(target + QStringLiteral("/ringlore-vault-1.m4a")));
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    if (!foreign.isEmpty()) {
        EXPECT_TRUE(QFileInfo::exists(foreign + QStringLiteral("/ringlore-vault-1.m4a")));
    }
    // The clip that plays keeps its file.
    EXPECT_EQ(player->playingId(), QStringLiteral("A"));
    EXPECT_TRUE(QFileInfo::exists(playing));
    player->cleanup();
    EXPECT_FALSE(QFileInfo::exists(QFileInfo(playing).path()));
}

// The clips a phone records, played through the real platform player to the sound output.
// Outside tools/test-session there may be no output and the test is skipped; inside it the
// session's sound server must be there.
class VaultAudioPlayerClipTest : public testing::TestWithParam<const char*> {};

TEST_P(VaultAudioPlayerClipTest, PlaysToItsEndAndLeavesNoFile)
{
    QFile clip(QStringLiteral(RINGLORE_AUDIO_TEST_DATA "/") + QString::fromUtf8(GetParam()));
    ASSERT_TRUE(clip.open(QIODevice::ReadOnly)) << clip.fileName().toStdString();
    const QByteArray bytes = clip.readAll();
    test::ScratchHome home;
    VaultAudioPlayer player;
    if (QMediaDevices::audioOutputs().isEmpty()) {
        if (qEnvironmentVariableIsSet("RINGLORE_IN_SESSION"))
            FAIL() << "no audio output inside tools/test-session: its sound server did not start";
        GTEST_SKIP() << "no audio output device (run the tests through tools/test-session)";
    }
    std::vector<std::optional<QString>> published;
    QObject::connect(&player, &VaultAudioPlayer::playingIdChanged,
                     [&] { published.push_back(player.playingId()); });
    player.toggle(QStringLiteral("A"), bytes, QString::fromUtf8(GetParam()));
    EXPECT_TRUE(test::waitUntil([&] { return clipDirectories(home.runtimeDir()).isEmpty(); }));
    EXPECT_EQ(std::count(published.begin(), published.end(), QStringLiteral("A")), 1);
    EXPECT_EQ(player.playingId(), std::nullopt);
}

INSTANTIATE_TEST_SUITE_P(PhoneFormats, VaultAudioPlayerClipTest,
                         testing::Values("tone.wav", "tone-aac.m4a", "tone-alac.m4a", "tone.mp3"),
                         [](const testing::TestParamInfo<const char*>& info) {
                             std::string name = info.param;
                             std::replace_if(
                                 name.begin(), name.end(),
                                 [](unsigned char c) { return !std::isalnum(c); }, '_');
                             return name;
                         });

// Bytes that are no audio end the clip whether or not a sound device exists: the platform
// player reports them (or its missing output) as an error, and they never show as playing.
TEST(VaultAudioPlayerPlaybackTest, BytesThatAreNoAudioLeaveThePlayerIdleWithoutAFile)
{
    test::ScratchHome home;
    VaultAudioPlayer player;
    std::vector<std::optional<QString>> published;
    QObject::connect(&player, &VaultAudioPlayer::playingIdChanged,
                     [&] { published.push_back(player.playingId()); });
    player.toggle(QStringLiteral("A"), QByteArray(), QStringLiteral("empty.wav"));
    EXPECT_EQ(player.playingId(), std::nullopt);
    player.toggle(QStringLiteral("B"), QByteArray(4096, 'x'), QStringLiteral("noise.wav"));
    EXPECT_TRUE(test::waitUntil([&] { return clipDirectories(home.runtimeDir()).isEmpty(); }));
    EXPECT_EQ(player.playingId(), std::nullopt);
    EXPECT_EQ(std::count(published.begin(), published.end(), QStringLiteral("B")), 0);
}
