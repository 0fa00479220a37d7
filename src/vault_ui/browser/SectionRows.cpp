/*
 * Small helpers that VaultBrowser and SectionList use to map a vault section to its placeholder,
 * add-bar presence and delete collection. They also turn items into row labels, symbols and size
 * text. togglePlayback is the one helper with a side effect: it decodes a clip's Base64 data and
 * hands it to the audio player.
 */
#include "vault_ui/browser/SectionRows.h"

#include "vault/Base64.h"
#include "vault/VaultAudioPlayer.h"

namespace ringlore::vaultui::SectionRows {

QString placeholderText(VaultSection section)
{
    switch (section) {
    case VaultSection::notes:
        return QStringLiteral("No private notes");
    case VaultSection::contacts:
        return QStringLiteral("No private contacts");
    case VaultSection::promises:
        return QStringLiteral("No private promises");
    case VaultSection::drafts:
        return QStringLiteral("No private drafts");
    case VaultSection::audio:
        return QStringLiteral("No private audio");
    }
    return {};
}

bool hasAddBar(VaultSection section)
{
    return section == VaultSection::notes || section == VaultSection::contacts ||
           section == VaultSection::promises;
}

std::optional<QString> deleteCollection(VaultSection section)
{
    switch (section) {
    case VaultSection::notes:
        // Row deletion reaches the store by collection name, taken from the VaultCollection
        // constants.
        return QString(VaultCollection::notes);
    case VaultSection::contacts:
        return QString(VaultCollection::contacts);
    case VaultSection::promises:
        return QString(VaultCollection::promises);
    case VaultSection::drafts:
    case VaultSection::audio:
        return std::nullopt;
    }
    return std::nullopt;
}

QString noteRowLabel(const VaultNoteItem& note)
{
    return note.text.isEmpty() ? QStringLiteral("(empty)") : note.text;
}

QString promiseSymbol(const VaultPromiseItem& promise)
{
    return promise.done ? QStringLiteral("checkmark.circle.fill") : QStringLiteral("circle");
}

QString audioTitle(const VaultAudioItem& audio)
{
    return audio.name.isEmpty() ? QStringLiteral("Voice memo") : audio.name;
}

QString audioSizeLine(const VaultAudioItem& audio)
{
    if (audio.dataBase64.isEmpty())
        return {};
    // Integer division rounds down: 3000 characters gives "2 KB", and anything under 1024 gives "0
    // KB".
    return QStringLiteral("%1 KB").arg(audio.dataBase64.size() / 1024);
}

QString playbackSymbol(const VaultAudioItem& audio, const VaultAudioPlayer& player)
{
    return player.playingId() == audio.id ? QStringLiteral("stop.fill")
                                          : QStringLiteral("play.fill");
}

void togglePlayback(const VaultAudioItem& audio, VaultAudioPlayer& player)
{
    // Decodes before each toggle, including a toggle that stops playback; a failed decode leaves
    // the player untouched.
    const std::optional<QByteArray> bytes = Base64::decodeStrict(audio.dataBase64);
    if (!bytes)
        return;
    // Passes the clip's raw name, which may be empty, not the "Voice memo" title.
    player.toggle(audio.id, *bytes, audio.name);
}

} // namespace ringlore::vaultui::SectionRows
