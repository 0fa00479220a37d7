#pragma once

#include "calls/RawCallRow.h"
#include "sync/CallHistoryReader.h"

#include <QString>
#include <optional>
#include <vector>

namespace ringlore {

// The main window's call list: the newest telephony calls straight from the call history.
struct RecentCalls {
    static constexpr int limit = 300;
    static const char* const statement;

    std::vector<RawCallRow> calls;  // newest first
    std::optional<QString> message; // why the list is empty, after a failed read

    // Reads through reader (closed first; closed again after a successful read). A failure
    // gives no calls and a message that depends on whether access was granted.
    static RecentCalls load(CallHistoryReader& reader, bool accessOK);
};

} // namespace ringlore
