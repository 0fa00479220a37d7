#pragma once

#include "platform/PrivateTempDir.h"
#include "vault/AudioClipBackend.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <memory>
#include <optional>

namespace ringlore {

// Plays the Private Space's audio clips, one at a time, each from a temporary file that
// exists only while it plays: a file of its own (0600) in a fresh private directory (0700)
// under the runtime directory, marked in use while it exists and deleted when the clip ends,
// is stopped or the player goes. A clip counts as playing once the platform has read it as
// audio. Lives on the main thread; playingId has a change signal that fires on every
// assignment.
class VaultAudioPlayer : public QObject {
    Q_OBJECT

public:
    // Plays through Qt Multimedia.
    explicit VaultAudioPlayer(QObject* parent = nullptr);
    explicit VaultAudioPlayer(std::unique_ptr<AudioClipBackend> backend, QObject* parent = nullptr);
    ~VaultAudioPlayer() override;

    // The prefix of the directories of the clips' files.
    static const QString directoryPrefix; // "ringlore-audio-"

    // Removes the directories of clips that a crash left behind in the runtime directory
    // (decrypted audio), leaving alone any that a player, here or in another process, uses.
    static void sweepLeftovers();

    // The id of the clip that plays, if any.
    std::optional<QString> playingId() const { return m_playingId; }

    // Stops the clip of that id when it plays; otherwise stops any other clip and plays this
    // one. The name gives the file its extension when that is 1 to 10 ASCII letters or
    // digits, else "m4a". A clip that cannot be played leaves the player idle, and bytes that
    // are not audio never show as playing; nothing is reported.
    void toggle(const QString& id, const QByteArray& bytes, const QString& name);
    // Forgets the current clip and deletes its file.
    void cleanup();

signals:
    void playingIdChanged();

private:
    void setPlayingId(std::optional<QString> id);
    void clipStarted(quint64 serial);
    void clipEnded(quint64 serial);
    void deleteTempFile();

    std::unique_ptr<AudioClipBackend> m_backend;
    std::optional<QString> m_playingId;
    std::unique_ptr<AudioClip> m_player;
    QString m_clipId;                          // the clip given to the platform, playing or not yet
    bool m_started = false;                    // the platform read it as audio
    QString m_tempPath;                        // the file of that clip
    std::unique_ptr<PrivateTempDir> m_tempDir; // holds the folder of that file
    quint64 m_serial = 0;                      // tells a clip's end from an earlier clip's
};

} // namespace ringlore
