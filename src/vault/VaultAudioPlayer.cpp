/*
 * Plays one decrypted clip at a time from its own file in a fresh private folder. toggle stops
 * whatever is held, writes the bytes and hands the path to the backend with start and end
 * callbacks. Each clip gets a new serial that its callbacks carry, so a start or end reported for
 * an earlier clip changes nothing. cleanup is the one way back to idle: it drops the platform
 * player, clears the ids and the flag, and removes the folder with its file.
 */
#include "vault/VaultAudioPlayer.h"

#include "platform/FileSystemError.h"
#include "platform/PrivateTempDir.h"
#include "vault/QtAudioClipBackend.h"
#include "vault/VaultLog.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QUuid>
#include <algorithm>

namespace ringlore {

namespace {

bool isAsciiLetterOrDigit(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9');
}

// The extension of the name's last path component, case kept, when it is 1 to 10 ASCII
// letters or digits; "m4a" otherwise. A name from a backup never reaches the path itself.
QString fileExtension(QString name)
{
    // Trailing slashes go first, so "a/b.ogg/" still yields "ogg".
    while (name.endsWith(u'/'))
        name.chop(1);
    const QString component = name.mid(name.lastIndexOf(u'/') + 1);
    const qsizetype dot = component.lastIndexOf(u'.');
    // Requiring dot > 0 skips a leading dot: ".mp3" has no extension and gives "m4a", while
    // "x/Song.MP3" gives "MP3".
    const QString extension = dot > 0 ? component.mid(dot + 1) : QString();
    const bool usable = !extension.isEmpty() && extension.size() <= 10 &&
                        std::all_of(extension.begin(), extension.end(), isAsciiLetterOrDigit);
    return usable ? extension : QStringLiteral("m4a");
}

} // namespace

const QString VaultAudioPlayer::directoryPrefix = QStringLiteral("ringlore-audio-");

void VaultAudioPlayer::sweepLeftovers()
{
    PrivateTempDir::sweep(directoryPrefix);
}

VaultAudioPlayer::VaultAudioPlayer(QObject* parent)
    : VaultAudioPlayer(std::make_unique<QtAudioClipBackend>(), parent)
{
}

VaultAudioPlayer::VaultAudioPlayer(std::unique_ptr<AudioClipBackend> backend, QObject* parent)
    : QObject(parent), m_backend(std::move(backend))
{
}

VaultAudioPlayer::~VaultAudioPlayer()
{
    // The platform player is dropped before the file it reads is deleted.
    m_player.reset();
    deleteTempFile();
}

void VaultAudioPlayer::setPlayingId(std::optional<QString> id)
{
    m_playingId = std::move(id);
    emit playingIdChanged();
}

void VaultAudioPlayer::toggle(const QString& id, const QByteArray& bytes, const QString& name)
{
    // Taken before cleanup, which clears the playing id.
    const bool stopOnly = m_playingId == id;
    cleanup();
    if (stopOnly)
        return;

    try {
        m_tempDir = std::make_unique<PrivateTempDir>(directoryPrefix);
    } catch (const FileSystemError& e) {
        qCWarning(lcVault, "The clip was not played: its private folder was not made: %s",
                  qUtf8Printable(e.message()));
        return;
    }
    m_tempPath = m_tempDir->path() + QStringLiteral("/ringlore-vault-") +
                 QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper() + u'.' +
                 fileExtension(name);
    const quint64 serial = ++m_serial;
    const QPointer<VaultAudioPlayer> self(this);
    // The player may be gone when the backend calls back; the QPointer then turns the call into
    // nothing.
    auto started = [self, serial] {
        if (self)
            self->clipStarted(serial);
    };
    // Queued: the clip's end arrives from inside the platform player, which cleanup drops.
    auto ended = [self, serial] {
        if (self)
            QMetaObject::invokeMethod(
                self.data(), [self, serial] { self->clipEnded(serial); }, Qt::QueuedConnection);
    };
    // Set before play is called, because the started callback may run inside play.
    m_clipId = id;
    m_started = false;
    if (PrivateTempDir::writePrivateFile(m_tempPath, bytes))
        m_player = m_backend->play(m_tempPath, started, ended);
    else
        qCWarning(lcVault, "The clip was not played: its temporary file was not written");
    // Also reached after a failed write, since cleanup has already reset the player.
    if (!m_player) {
        deleteTempFile();
        return;
    }
    // The platform may have read the file before it returned.
    if (m_started)
        setPlayingId(id);
}

void VaultAudioPlayer::cleanup()
{
    m_player.reset();
    m_clipId.clear();
    m_started = false;
    setPlayingId(std::nullopt);
    deleteTempFile();
}

void VaultAudioPlayer::clipStarted(quint64 serial)
{
    // A stale serial or a repeated start report is ignored.
    if (serial != m_serial || m_started)
        return;
    m_started = true;
    if (m_player)
        setPlayingId(m_clipId);
}

void VaultAudioPlayer::clipEnded(quint64 serial)
{
    // An end for an earlier clip, or after the player was dropped, leaves the current state alone.
    if (serial == m_serial && m_player)
        cleanup();
}

void VaultAudioPlayer::deleteTempFile()
{
    m_tempPath.clear();
    // The path is cleared too, so nothing refers to the removed file.
    m_tempDir.reset(); // the folder goes with the file in it
}

} // namespace ringlore
