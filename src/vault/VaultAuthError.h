#pragma once

#include <stdexcept>

namespace ringlore {

// Every wrong secret, damaged value or out-of-range parameter of the vault's crypto; it
// carries nothing more, and each caller shows its own text for it.
class VaultAuthError : public std::runtime_error {
public:
    VaultAuthError() : std::runtime_error("vault authentication failed") {}
};

} // namespace ringlore
