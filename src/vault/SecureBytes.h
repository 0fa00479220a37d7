#pragma once

#include "argon2id/WipingAllocator.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <cstdint>
#include <openssl/crypto.h>
#include <optional>
#include <span>
#include <vector>

namespace ringlore {

// Key material and other secret bytes: the storage is cleansed whenever it is released.
using SecureBytes = std::vector<std::uint8_t, WipingAllocator<std::uint8_t, &OPENSSL_cleanse>>;

using ByteView = std::span<const std::uint8_t>;

inline ByteView bytesOf(const QByteArray& bytes)
{
    return {reinterpret_cast<const std::uint8_t*>(bytes.constData()),
            static_cast<std::size_t>(bytes.size())};
}

inline QByteArray toByteArray(ByteView bytes)
{
    return QByteArray(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size()));
}

inline void append(SecureBytes& out, QByteArrayView bytes)
{
    const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
    out.insert(out.end(), data, data + bytes.size());
}

// Overwrites the bytes of a byte array that held a secret (it must not be shared).
inline void cleanse(QByteArray& bytes)
{
    OPENSSL_cleanse(bytes.data(), static_cast<std::size_t>(bytes.size()));
}

// Overwrites a text that held a secret, all of its room, when it is the only holder of its
// characters. A text that shares them is left alone: the other holder still reads them, and
// they are overwritten (or not) where that one lets them go.
inline void cleanse(QString& text)
{
    if (text.isDetached())
        OPENSSL_cleanse(text.data(), static_cast<std::size_t>(text.capacity()) * sizeof(QChar));
}

inline void cleanse(std::optional<QString>& text)
{
    if (text)
        cleanse(*text);
}

// Replaces a secret text held by its owner (a form, say), cleansing the one it replaces.
inline void replaceSecret(QString& held, const QString& text)
{
    cleanse(held);
    held = text;
}

// Cleanses a secret text when the scope that holds it ends, however it ends.
class CleansedOnExit {
public:
    explicit CleansedOnExit(QString& text) : m_text(text) {}
    ~CleansedOnExit() { cleanse(m_text); }
    CleansedOnExit(const CleansedOnExit&) = delete;
    CleansedOnExit& operator=(const CleansedOnExit&) = delete;

private:
    QString& m_text;
};

} // namespace ringlore
