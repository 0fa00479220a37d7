#pragma once

#include "account/AppleSignIn.h"

#include <vector>

namespace ringlore::test {

// Stands in for the system's sheet: records the request and answers as scripted.
class FakeAppleAuthorizer : public AppleAuthorizer {
public:
    bool hasEntitlement() const override { return true; }
    QCoro::Task<AppleAuthorization> authorize(AppleIdRequest request) override
    {
        requests.push_back(request);
        co_return AppleAuthorization(answer); // a copy: QCoro moves from a returned lvalue
    }

    std::vector<AppleIdRequest> requests;
    AppleAuthorization answer;
};

} // namespace ringlore::test
