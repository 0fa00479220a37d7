#pragma once

#include <QString>
#include <array>
#include <optional>

namespace ringlore::vaultui {

// The sections of the Private Space browser, in picker order.
enum class VaultSection { notes, contacts, promises, drafts, audio };

inline constexpr std::array allVaultSections = {VaultSection::notes, VaultSection::contacts,
                                                VaultSection::promises, VaultSection::drafts,
                                                VaultSection::audio};

// "Notes", "Contacts", "Promises", "Drafts", "Audio".
QString rawValue(VaultSection section);
// Exact, case-sensitive match against the five raw values.
std::optional<VaultSection> vaultSectionFromRawValue(const QString& raw);

} // namespace ringlore::vaultui
