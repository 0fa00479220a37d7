/*
 * Maps each browser section to its raw string and back. The reverse lookup tries each section in
 * picker order against rawValue.
 */
#include "vault_ui/browser/VaultSection.h"

namespace ringlore::vaultui {

QString rawValue(VaultSection section)
{
    switch (section) {
    case VaultSection::notes:
        return QStringLiteral("Notes");
    case VaultSection::contacts:
        return QStringLiteral("Contacts");
    case VaultSection::promises:
        return QStringLiteral("Promises");
    case VaultSection::drafts:
        return QStringLiteral("Drafts");
    case VaultSection::audio:
        return QStringLiteral("Audio");
    }
    // Reached only for a value outside the five enumerators, and yields an empty string.
    return {};
}

std::optional<VaultSection> vaultSectionFromRawValue(const QString& raw)
{
    for (VaultSection section : allVaultSections) {
        if (rawValue(section) == raw)
            return section;
    }
    return std::nullopt;
}

} // namespace ringlore::vaultui
