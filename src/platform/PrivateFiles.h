#pragma once

#include <QString>

namespace ringlore::PrivateFiles {

// Makes path a folder only the user may enter (0700), whatever the umask: creates it, and
// any missing parents with the usual mode, or takes an existing one of ours back to 0700.
// The failure's text on failure, else the empty string.
QString makeFolder(const QString& path);

// Takes a file that holds personal data back to 0600. False on failure.
bool restrictFile(const QString& path);

} // namespace ringlore::PrivateFiles
