#pragma once

#include <stdexcept>

namespace ringlore {

// The only failure of the Argon2id module: a parameter outside what the algorithm accepts.
class Argon2idError : public std::runtime_error {
public:
    enum class Kind { InvalidParameters };

    static Argon2idError invalidParameters() { return Argon2idError(Kind::InvalidParameters); }

    Kind kind() const { return m_kind; }
    bool operator==(const Argon2idError& other) const { return m_kind == other.m_kind; }

private:
    explicit Argon2idError(Kind kind)
        : std::runtime_error("Argon2id: invalid parameters"), m_kind(kind)
    {
    }

    Kind m_kind;
};

} // namespace ringlore
