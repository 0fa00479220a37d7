#pragma once

#include "calls/PendingCall.h"

#include <QString>
#include <vector>

namespace ringlore {

// The upload queue mirrored to "RingloreMacOs/queue.json" under the home directory:
// a compact JSON array of pending calls, oldest first.
class QueueFile {
public:
    static constexpr int maxEntries = 200;

    static QString defaultPath();

    explicit QueueFile(QString path = defaultPath());

    // Every valid entry of the file, in order; entries that are not valid calls are
    // skipped. A missing or unreadable file gives an empty queue; why an existing one could not
    // be read goes to error when given. Only a regular file is opened, and without waiting.
    std::vector<PendingCall> load(QString* error = nullptr) const;
    // Replaces the file atomically and durably (0600, in a 0700 folder it creates). False on
    // failure, the data possibly not on disk, with the reason in error when given.
    bool save(const std::vector<PendingCall>& calls, QString* error = nullptr) const;

    QString path() const { return m_path; }

private:
    QString m_path;
};

} // namespace ringlore
