#pragma once

#include "vault/AudioClipBackend.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <memory>
#include <optional>

namespace ringlore {

// Plays the Private Space's audio clips, one at a time, each from a temporary file that
// exists only while it plays: a file of its own (0600) in a fresh private directory (0700)
// under the runtime directory, deleted when the clip ends, is stopped or the player goes.
// Lives on the main thread; playingId has a change signal that fires on every assignment.
class VaultAudioPlayer : public QObject {
    Q_OBJECT

public:
    // Plays through Qt Multimedia.
    explicit VaultAudioPlayer(QObject* parent = nullptr);
    explicit VaultAudioPlayer(std::unique_ptr<AudioClipBackend> backend, QObject* parent = nullptr);
    ~VaultAudioPlayer() override;

    // The id of the clip that plays, if any.
    std::optional<QString> playingId() const { return m_playingId; }

    // Stops the clip of that id when it plays; otherwise stops any other clip and plays this
    // one. The name gives the file its extension when that is 1 to 10 ASCII letters or
    // digits, else "m4a". A clip that cannot be played leaves the player idle; nothing is
    // reported.
    void toggle(const QString& id, const QByteArray& bytes, const QString& name);
    // Forgets the current clip and deletes its file.
    void cleanup();

signals:
    void playingIdChanged();

private:
    void setPlayingId(std::optional<QString> id);
    void clipEnded(quint64 serial);
    void deleteTempFile();

    std::unique_ptr<AudioClipBackend> m_backend;
    std::optional<QString> m_playingId;
    std::unique_ptr<AudioClip> m_player;
    QString m_tempPath;   // the file of the clip that plays
    quint64 m_serial = 0; // tells a clip's end from an earlier clip's
};

} // namespace ringlore
