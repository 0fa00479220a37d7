/*
 * A value type for the sync engine's published state: one of six kinds, built only through the
 * static factories because the constructor is private, with text only for the error kind.
 * Defaulted equality compares kind and text, so two errors with different messages are unequal.
 */
#pragma once

#include <QString>

namespace ringlore {

// The sync engine's one published state.
class SyncStatus {
public:
    enum class Kind { Error, NeedsPermission, SignedOut, Idle, Syncing, Offline };

    static SyncStatus error(const QString& text) { return SyncStatus(Kind::Error, text); }
    static SyncStatus needsPermission() { return SyncStatus(Kind::NeedsPermission); }
    static SyncStatus signedOut() { return SyncStatus(Kind::SignedOut); }
    static SyncStatus idle() { return SyncStatus(Kind::Idle); }
    static SyncStatus syncing() { return SyncStatus(Kind::Syncing); }
    static SyncStatus offline() { return SyncStatus(Kind::Offline); }

    Kind kind() const { return m_kind; }
    QString errorText() const { return m_text; } // empty unless kind() is Error

    bool operator==(const SyncStatus&) const = default;

private:
    explicit SyncStatus(Kind kind, QString text = {}) : m_kind(kind), m_text(std::move(text)) {}

    Kind m_kind;
    QString m_text;
};

} // namespace ringlore
