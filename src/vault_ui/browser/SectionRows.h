#pragma once

#include "vault/VaultItems.h"
#include "vault_ui/browser/VaultSection.h"

#include <QString>
#include <optional>

namespace ringlore {
class VaultAudioPlayer;
}

namespace ringlore::vaultui::SectionRows {

// What an empty section shows in place of its list, e.g. "No private notes".
QString placeholderText(VaultSection section);
// Notes, contacts and promises have an add button above their list.
bool hasAddBar(VaultSection section);
// The collection whose records a row's "Delete" removes; nothing for sections without it.
std::optional<QString> deleteCollection(VaultSection section);

// A note's text, or "(empty)".
QString noteRowLabel(const VaultNoteItem& note);
// "checkmark.circle.fill" for a done promise, "circle" for an open one.
QString promiseSymbol(const VaultPromiseItem& promise);
// A clip's name, or "Voice memo".
QString audioTitle(const VaultAudioItem& audio);
// The length of the stored Base64 text in whole units of 1024 characters, "<n> KB"; empty
// when there is no text.
QString audioSizeLine(const VaultAudioItem& audio);
// "stop.fill" while this clip plays, else "play.fill".
QString playbackSymbol(const VaultAudioItem& audio, const VaultAudioPlayer& player);
// Stops this clip when it plays, else plays it in place of any other; a clip whose text is
// not standard Base64 does nothing.
void togglePlayback(const VaultAudioItem& audio, VaultAudioPlayer& player);

} // namespace ringlore::vaultui::SectionRows
