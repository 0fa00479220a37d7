#pragma once

#include "vault/CryptoBackend.h"

#include <QMutex>
#include <QThread>
#include <functional>
#include <set>

namespace ringlore::test {

// OpenSSL's cipher with a random generator that fails, as when the system has no entropy.
class FailingRandomBackend : public OpenSslBackend {
public:
    void randomBytes(std::span<std::uint8_t>) override { throw CryptoError("no entropy"); }
};

// OpenSSL's cipher with "random" bytes made by a function of the byte's position in the
// stream, so that a test can predict them.
class ScriptedRandomBackend : public OpenSslBackend {
public:
    explicit ScriptedRandomBackend(std::function<std::uint8_t(std::size_t)> byteAt)
        : m_byteAt(std::move(byteAt))
    {
    }

    void randomBytes(std::span<std::uint8_t> out) override
    {
        for (std::uint8_t& b : out)
            b = m_byteAt(m_position++);
    }

private:
    std::function<std::uint8_t(std::size_t)> m_byteAt;
    std::size_t m_position = 0;
};

// The system's generator, noting the threads it was called on.
class ThreadNotingRandom : public OpenSslBackend {
public:
    void randomBytes(std::span<std::uint8_t> out) override
    {
        {
            const QMutexLocker locker(&m_mutex);
            m_threads.insert(QThread::currentThread());
        }
        OpenSslBackend::randomBytes(out);
    }

    std::set<QThread*> threads() const
    {
        const QMutexLocker locker(&m_mutex);
        return m_threads;
    }

private:
    mutable QMutex m_mutex;
    std::set<QThread*> m_threads;
};

} // namespace ringlore::test
