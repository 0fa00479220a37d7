#pragma once

#include <QByteArray>
#include <QLatin1StringView>
#include <QString>
#include <array>

namespace ringlore {

// The items of the Private Space. Every text field holds a text, possibly empty; `personRef`
// and `audioRef` are references written by the phone app, carried along but not resolved.

struct VaultNoteItem {
    QString id;
    QString text;
    QString personRef;
    QString audioRef;

    bool operator==(const VaultNoteItem&) const = default;
};

struct VaultContactItem {
    QString id;
    QString name;
    QString phone;

    bool operator==(const VaultContactItem&) const = default;
};

struct VaultPromiseItem {
    QString id;
    QString text;
    bool done = false;
    QString personRef;

    bool operator==(const VaultPromiseItem&) const = default;
};

struct VaultDraftItem {
    QString id;
    QString summary;

    bool operator==(const VaultDraftItem&) const = default;
};

struct VaultAudioItem {
    QString id;
    QString name;
    QString personRef;
    QByteArray dataBase64; // standard Base64 of the audio file, decoded only to play it

    bool operator==(const VaultAudioItem&) const = default;
};

// The record collections of the vault file that are read into items.
namespace VaultCollection {
inline constexpr QLatin1StringView notes("private_notes");
inline constexpr QLatin1StringView contacts("private_contacts");
inline constexpr QLatin1StringView promises("private_promises");
inline constexpr QLatin1StringView drafts("private_drafts");
inline constexpr QLatin1StringView audio("private_audio");
// The order in which the store walks them.
inline constexpr std::array<QLatin1StringView, 5> walkOrder{contacts, promises, notes, drafts,
                                                            audio};
} // namespace VaultCollection

} // namespace ringlore
