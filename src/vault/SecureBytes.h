#pragma once

#include "argon2id/WipingAllocator.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <cstdint>
#include <cstring>
#include <openssl/crypto.h>
#include <optional>
#include <span>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#define RINGLORE_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define RINGLORE_ADDRESS_SANITIZER 1
#endif
#endif

namespace ringlore {

// Overwrites memory that held a secret with OPENSSL_cleanse, which the compiler may not drop.
// AddressSanitizer does not see its stores, so a sanitized build first writes the same range
// with code it checks: a range that runs outside its block is reported there.
inline void wipeSecret(void* data, std::size_t size)
{
#ifdef RINGLORE_ADDRESS_SANITIZER
    std::memset(data, 0, size);
#endif
    OPENSSL_cleanse(data, size);
}

// Key material and other secret bytes: the storage is cleansed whenever it is released.
using SecureBytes = std::vector<std::uint8_t, WipingAllocator<std::uint8_t, &wipeSecret>>;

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

namespace detail {

// Overwrites the whole block a Qt text or byte array owns: the room before its first element
// (a text that grew or shrank at its front keeps room there, maybe with old characters in
// it), its elements, and the room after them; capacity() counts from the start of the block,
// not from data(). A block that is shared, or not the container's own (null, static or raw
// data), is left alone.
template <typename T> void cleanseBlock(QArrayDataPointer<T>& storage)
{
    if (storage.isShared())
        return;
    T* const block = storage.data() - storage.freeSpaceAtBegin();
    wipeSecret(block, std::size_t(storage.constAllocatedCapacity()) * sizeof(T));
}

} // namespace detail

// Overwrites a byte array that held a secret, all of its room, when it is the only holder of
// its bytes; one that shares them is left to the other holder.
inline void cleanse(QByteArray& bytes)
{
    detail::cleanseBlock(bytes.data_ptr());
}

// Overwrites a text that held a secret, all of its room, when it is the only holder of its
// characters. A text that shares them is left alone: the other holder still reads them, and
// they are overwritten (or not) where that one lets them go.
inline void cleanse(QString& text)
{
    detail::cleanseBlock(text.data_ptr());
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
