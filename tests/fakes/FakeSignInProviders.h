#pragma once

#include "ui/signin/SignInProviders.h"

#include <QStringList>
#include <exception>
#include <optional>

namespace ringlore::test {

// Sign-in providers that answer at once with the credential set (none: the user cancelled)
// or throw failure when it is set, noting each call in the test's log.
class FakeSignInProviders : public SignInProviders {
public:
    explicit FakeSignInProviders(QStringList& calls) : m_calls(calls) {}

    bool appleAvailable() const override { return true; }
    QCoro::Task<std::optional<AppleCredential>> appleIdentityToken() override
    {
        m_calls << QStringLiteral("appleIdentityToken");
        if (failure)
            std::rethrow_exception(failure);
        return answer(apple);
    }
    QCoro::Task<std::optional<GoogleCredential>> googleIdToken() override
    {
        m_calls << QStringLiteral("googleIdToken");
        if (failure)
            std::rethrow_exception(failure);
        return answer(google);
    }
    void cancelGoogle() override { m_calls << QStringLiteral("cancelGoogle"); }

    std::optional<AppleCredential> apple = AppleCredential{"apple-token", std::nullopt, "n"};
    std::optional<GoogleCredential> google = GoogleCredential{"google-token", "g@x.org"};
    std::exception_ptr failure;

private:
    template <typename T> static QCoro::Task<std::optional<T>> answer(std::optional<T> value)
    {
        co_return value;
    }

    QStringList& m_calls;
};

} // namespace ringlore::test
