#pragma once

#include <QString>

namespace ringlore::Paths {

// The user's home directory, read from the environment on every call so tests can
// point it at a scratch directory.
QString home();

// $XDG_DATA_HOME, else ~/.local/share.
QString dataHome();

// $XDG_CACHE_HOME, else ~/.cache.
QString cacheHome();

// $XDG_RUNTIME_DIR when it names a folder that is the user's alone (theirs, closed to
// others), else the empty string.
QString userRuntimeDir();

// userRuntimeDir() when there is one, else the system temporary directory.
QString runtimeDir();

} // namespace ringlore::Paths
