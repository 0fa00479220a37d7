/*
 * Reads, versions and replaces the vault file on disk, and keeps old-format copies beside it.
 * Writes, cleanup and the lock all go through target() and folder(), so they act on the folder the
 * file really lives in, links followed. read() takes in only a regular file no larger than
 * physical memory, and returns its bytes with the Version built from the stat filled when it was
 * opened. replace() reports the Version of the file it put in place, which a caller can compare
 * with currentVersion() to see whether anyone replaced it since.
 */
#include "vault/VaultFile.h"

#include "platform/Paths.h"
#include "platform/RegularFile.h"
#include "vault/VaultLog.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <new>
#include <sys/stat.h>
#include <unistd.h>

namespace ringlore {

namespace {

// mkpath makes the parents with default modes; mkdir then makes the last directory 0700, and chmod
// forces 0700 when it already existed. Every failure here is ignored.
void makePrivateDirectory(const QString& path)
{
    QDir().mkpath(QFileInfo(path).path());
    const QByteArray native = QFile::encodeName(path);
    ::mkdir(native.constData(), 0700);
    ::chmod(native.constData(), 0700);
}

qint64 nanoseconds(const timespec& time)
{
    // Both times are kept to the nanosecond, so two writes in the same second still give different
    // versions; for example 2 s and 500 ns become 2'000'000'500.
    return qint64(time.tv_sec) * 1'000'000'000 + time.tv_nsec;
}

VaultFile::Version versionOf(const struct stat& info)
{
    return {quint64(info.st_dev), quint64(info.st_ino), qint64(info.st_size),
            nanoseconds(info.st_mtim), nanoseconds(info.st_ctim)};
}

// Any refusal kind not matched above, unreadable included, falls through to unreadable.
VaultFile::Problem problemOf(RegularFile::Refusal::Kind refusal)
{
    switch (refusal) {
    case RegularFile::Refusal::Kind::missing:
        return VaultFile::Problem::missing;
    case RegularFile::Refusal::Kind::notRegular:
        return VaultFile::Problem::notRegular;
    case RegularFile::Refusal::Kind::unreadable:
        break;
    }
    return VaultFile::Problem::unreadable;
}

// What a read may take into memory: no more than the computer has.
quint64 largestReadable()
{
    return quint64(::sysconf(_SC_PHYS_PAGES)) * quint64(::sysconf(_SC_PAGESIZE));
}

} // namespace

QString VaultFile::defaultPath()
{
    return Paths::dataHome() + QStringLiteral("/Ringlore/vault/vault.json");
}

VaultFile::VaultFile(QString path) : m_path(std::move(path))
{
    makePrivateDirectory(QFileInfo(m_path).path());
}

bool VaultFile::exists() const
{
    return QFileInfo::exists(m_path);
}

VaultFile::Read VaultFile::read() const
{
    QFile file;
    struct stat info {};
    if (const std::optional<RegularFile::Refusal> refused =
            RegularFile::open(file, m_path, &info)) {
        qCWarning(lcVault, "The vault file %s could not be opened: %s", qUtf8Printable(m_path),
                  qUtf8Printable(refused->reason));
        return problemOf(refused->kind);
    }
    // The size from the open's stat is checked before any memory is taken, so a huge file is
    // refused without reading a byte.
    if (quint64(info.st_size) > largestReadable()) {
        qCWarning(lcVault,
                  "The vault file %s was not read: its %lld bytes are more than memory holds",
                  qUtf8Printable(m_path), static_cast<long long>(info.st_size));
        return Problem::tooLarge;
    }
    Contents contents{{}, versionOf(info)};
    // The size can pass the check yet the memory still not be free; readAll then throws bad_alloc,
    // which is reported as tooLarge too.
    try {
        contents.bytes = file.readAll();
    } catch (const std::bad_alloc&) {
        qCWarning(lcVault, "The vault file %s was not read: there was no memory for its %lld bytes",
                  qUtf8Printable(m_path), static_cast<long long>(info.st_size));
        return Problem::tooLarge;
    }
    if (file.error() != QFileDevice::NoError) {
        qCWarning(lcVault, "The vault file %s could not be read: %s", qUtf8Printable(m_path),
                  qUtf8Printable(file.errorString()));
        return Problem::unreadable;
    }
    return contents;
}

// Three outcomes: stat succeeds gives the version; ENOENT gives a present but empty optional (no
// file); any other errno gives nullopt (cannot tell).
std::optional<std::optional<VaultFile::Version>> VaultFile::currentVersion() const
{
    struct stat info {};
    if (::stat(QFile::encodeName(m_path).constData(), &info) == 0)
        return versionOf(info);
    if (errno == ENOENT)
        return std::optional<Version>();
    return std::nullopt;
}

FileLock VaultFile::lock(const FileLock::Waiting& waiting) const
{
    // A missing folder resolves to nothing, which cannot be locked.
    return FileLock(folder(), waiting);
}

AtomicFile::Outcome VaultFile::replace(const PieceText& text,
                                       const std::function<bool()>& mayReplace,
                                       std::optional<Version>& written) const
{
    QString failure;
    struct stat info {};
    const std::vector<QByteArrayView> pieces = text.pieces();
    const AtomicFile::Outcome outcome =
        AtomicFile::replace(target(), pieces, &failure, {mayReplace, &info});
    if (outcome == AtomicFile::Outcome::unconfirmed)
        qCWarning(lcVault, "The vault file %s was replaced, but the disk did not confirm it: %s",
                  qUtf8Printable(m_path), qUtf8Printable(failure));
    else if (outcome == AtomicFile::Outcome::failed)
        qCWarning(lcVault, "The vault file %s was not saved: %s", qUtf8Printable(m_path),
                  qUtf8Printable(failure));
    // Both written and unconfirmed mean the new file took the old one's place, so the stat
    // AtomicFile filled describes it; failed and refused leave the old file and give no version.
    written = outcome == AtomicFile::Outcome::written || outcome == AtomicFile::Outcome::unconfirmed
                  ? std::optional(versionOf(info))
                  : std::nullopt;
    return outcome;
}

void VaultFile::remove() const
{
    QFile::remove(target());
}

bool VaultFile::keepLegacyCopy(const QByteArray& contents) const
{
    const LegacyCopies copies = legacyCopies();
    const std::optional<QString>& path = copies.next;
    if (!path) {
        qCWarning(lcVault,
                  "The copy of the old-format vault file %s was not written: no free "
                  "name beside it could be found: %s",
                  qUtf8Printable(m_path), qUtf8Printable(qt_error_string(copies.error)));
        return false;
    }
    QString failure;
    if (AtomicFile::write(*path, contents, &failure))
        return true;
    qCWarning(lcVault, "The copy of the old-format vault file %s was not written: %s",
              qUtf8Printable(*path), qUtf8Printable(failure));
    return false;
}

void VaultFile::removeLeftovers() const
{
    // The next legacy copy too: a write of it cut short left no copy, only its temporary file.
    const LegacyCopies legacy = legacyCopies();
    // The resolved target, every legacy copy made and the next free legacy name are each scanned
    // for leftovers.
    QStringList paths{target()};
    paths += legacy.made;
    if (legacy.next)
        paths += *legacy.next;
    for (const QString& path : paths)
        if (const int removed = AtomicFile::removeLeftovers(path))
            qCWarning(lcVault, "%d half-written copies of %s that a program left were removed",
                      removed, qUtf8Printable(path));
}

QString VaultFile::folder() const
{
    return QFileInfo(target()).path();
}

VaultFile::LegacyCopies VaultFile::legacyCopies() const
{
    LegacyCopies copies;
    // Names run ".legacy", ".legacy-2", ".legacy-3"…, with no "-1". With ".legacy" and ".legacy-2"
    // present, made holds both and next is ".legacy-3".
    for (int n = 1;; ++n) {
        QString path = m_path + QStringLiteral(".legacy");
        if (n > 1)
            path += u'-' + QString::number(n);
        // A link counts as taken, even one that leads nowhere.
        struct stat info {};
        // The first name lstat cannot see ends the walk: ENOENT makes it the next copy; any other
        // errno leaves next empty and keeps the errno.
        if (::lstat(QFile::encodeName(path).constData(), &info) != 0) {
            if (errno == ENOENT)
                copies.next = std::move(path);
            else
                copies.error = errno;
            return copies;
        }
        copies.made += std::move(path);
    }
}

QString VaultFile::target() const
{
    const QFileInfo file(m_path);
    // canonicalFilePath is empty when the file does not exist yet. For a new file whose folder is
    // a link, the folder is resolved and the name appended; when the folder is missing too, the
    // path is used as given.
    const QString resolved = file.canonicalFilePath();
    if (!resolved.isEmpty())
        return resolved;
    const QString folder = QFileInfo(file.path()).canonicalFilePath();
    return folder.isEmpty() ? m_path : folder + QLatin1Char('/') + file.fileName();
}

} // namespace ringlore
