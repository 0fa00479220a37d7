#pragma once

#include <QFile>
#include <QString>
#include <sys/stat.h>

namespace ringlore::test {

// The permission bits of a file or directory; -1 when it cannot be read.
inline int permissionBits(const QString& path)
{
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return -1;
    return int(info.st_mode & 07777);
}

// The process's file mode creation mask, for the life of the object.
class Umask {
public:
    explicit Umask(mode_t mask) : m_saved(::umask(mask)) {}
    ~Umask() { ::umask(m_saved); }
    Umask(const Umask&) = delete;
    Umask& operator=(const Umask&) = delete;

private:
    mode_t m_saved;
};

} // namespace ringlore::test
