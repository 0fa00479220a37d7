#pragma once

#include "vault/VaultWriter.h"

#include <QAbstractEventDispatcher>
#include <QEventLoop>
#include <chrono>
#include <gtest/gtest.h>

namespace ringlore::test {

// Lets every write given to a vault writer end, and the stores take in what came of it.
inline void waitForVaultWrites()
{
    ASSERT_TRUE(VaultWriter::finishAll(std::chrono::seconds(30)));
    // Until nothing more comes: a result wakes its task through a queued signal, and so on.
    QAbstractEventDispatcher* events = QAbstractEventDispatcher::instance();
    for (int pass = 0; pass < 100 && events->processEvents(QEventLoop::AllEvents); ++pass) {
    }
}

} // namespace ringlore::test
