#pragma once

#include "platform/Notifier.h"

#include <vector>

namespace ringlore::test {

// Records what would be shown; grants or refuses as told.
class FakeNotifier : public Notifier {
public:
    bool grant = true;
    int authorizationRequests = 0;
    std::vector<Notification> posted;

    QCoro::Task<bool> requestAuthorization() override
    {
        ++authorizationRequests;
        co_return grant;
    }
    void post(const Notification& notification) override { posted.push_back(notification); }
};

} // namespace ringlore::test
