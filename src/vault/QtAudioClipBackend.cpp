/*
 * Plays one audio file per call through its own QMediaPlayer and hands back a clip whose
 * destruction stops and disposes of that player. The caller's started and ended callbacks are
 * driven by the player's status and error signals. started fires once, when the media first loads
 * or buffers; ended fires on end of media, invalid media or an error. An empty file, or a player
 * that has already failed right after play(), gives no clip.
 */
#include "vault/QtAudioClipBackend.h"

#include "vault/VaultLog.h"

#include <QAudioOutput>
#include <QFileInfo>
#include <QMediaPlayer>
#include <QUrl>

namespace ringlore {

namespace {

class QtAudioClip : public AudioClip {
public:
    explicit QtAudioClip(QMediaPlayer* player) : m_player(player) {}

    ~QtAudioClip() override
    {
        // The clip may be dropped from inside one of the player's own signals.
        m_player->disconnect();
        // Disconnecting first keeps stop() from reaching the callbacks. deleteLater rather than
        // delete, since the player may be the sender of the signal that is running now.
        m_player->stop();
        m_player->deleteLater();
    }

private:
    QMediaPlayer* m_player;
};

} // namespace

QtAudioClipBackend::QtAudioClipBackend()
{
    // Set only when absent; a value already in the environment, even an empty one, is left as it
    // is.
    if (!qEnvironmentVariableIsSet("QT_MEDIA_BACKEND"))
        qputenv("QT_MEDIA_BACKEND", "gstreamer");
}

std::unique_ptr<AudioClip> QtAudioClipBackend::play(const QString& path,
                                                    std::function<void()> started,
                                                    std::function<void()> ended)
{
    // QFileInfo reports size 0 for a file that does not exist too, so a missing path is refused
    // here as well.
    if (QFileInfo(path).size() == 0) {
        qCWarning(lcVault, "The clip was not played: it is empty");
        return nullptr;
    }
    auto* player = new QMediaPlayer;
    // The audio output is the player's child and is deleted with it.
    player->setAudioOutput(new QAudioOutput(player));
    // Made before anything can fail, so that the early return below releases the player through
    // the clip's destructor.
    auto clip = std::make_unique<QtAudioClip>(player);
    // The media is known to be audio once it is loaded; bytes that are not audio go from
    // loading straight to invalid.
    QObject::connect(player, &QMediaPlayer::mediaStatusChanged, player,
                     [started, ended, announced = false](QMediaPlayer::MediaStatus status) mutable {
                         if (status == QMediaPlayer::InvalidMedia)
                             qCWarning(lcVault, "The clip is not audio the platform can play");
                         if (status == QMediaPlayer::EndOfMedia ||
                             status == QMediaPlayer::InvalidMedia) {
                             ended();
                         } else if (!announced && (status == QMediaPlayer::LoadedMedia ||
                                                   status == QMediaPlayer::BufferingMedia ||
                                                   status == QMediaPlayer::BufferedMedia)) {
                             // `announced` lives in this mutable lambda, so started runs at most
                             // once per clip even when the buffering states repeat.
                             announced = true;
                             started();
                         }
                     });
    // Only the code: the error's text may name the file, whose extension is the clip's own.
    QObject::connect(player, &QMediaPlayer::errorOccurred, player,
                     [ended](QMediaPlayer::Error error) {
                         qCWarning(lcVault,
                                   "The clip stopped: the platform's player failed "
                                   "(error %d)",
                                   int(error));
                         ended();
                     });
    player->setSource(QUrl::fromLocalFile(path));
    player->play();
    // A failure already known right after play() gives no clip; dropping `clip` on return stops
    // and releases the player.
    if (player->error() != QMediaPlayer::NoError) {
        qCWarning(lcVault, "The clip was not played: the platform's player failed (error %d)",
                  int(player->error()));
        return nullptr;
    }
    return clip;
}

} // namespace ringlore
