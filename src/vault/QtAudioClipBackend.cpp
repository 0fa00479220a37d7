#include "vault/QtAudioClipBackend.h"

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
        m_player->stop();
        m_player->deleteLater();
    }

private:
    QMediaPlayer* m_player;
};

} // namespace

QtAudioClipBackend::QtAudioClipBackend()
{
    if (!qEnvironmentVariableIsSet("QT_MEDIA_BACKEND"))
        qputenv("QT_MEDIA_BACKEND", "gstreamer");
}

std::unique_ptr<AudioClip> QtAudioClipBackend::play(const QString& path,
                                                    std::function<void()> ended)
{
    if (QFileInfo(path).size() == 0)
        return nullptr; // no audio in it
    auto* player = new QMediaPlayer;
    player->setAudioOutput(new QAudioOutput(player));
    auto clip = std::make_unique<QtAudioClip>(player);
    QObject::connect(player, &QMediaPlayer::mediaStatusChanged, player,
                     [ended](QMediaPlayer::MediaStatus status) {
                         if (status == QMediaPlayer::EndOfMedia ||
                             status == QMediaPlayer::InvalidMedia)
                             ended();
                     });
    QObject::connect(player, &QMediaPlayer::errorOccurred, player, [ended] { ended(); });
    player->setSource(QUrl::fromLocalFile(path));
    player->play();
    if (player->error() != QMediaPlayer::NoError)
        return nullptr;
    return clip;
}

} // namespace ringlore
