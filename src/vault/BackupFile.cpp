/*
 * Reads a picked backup file whole on a worker thread. read hands readNow to QtConcurrent and
 * awaits the outcome through resultLater. readNow turns any std::exception into an unreadable
 * result. readFile opens only through RegularFile, checks the size stat reports against maxBytes,
 * then reads into a growing buffer until end of file. Each refusal logs a warning and gives
 * Contents with no bytes and the matching failure.
 */
#include "vault/BackupFile.h"

#include "platform/RegularFile.h"
#include "vault/VaultLog.h"
#include "vault/WorkerResult.h"

#include <QFile>
#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>
#include <sys/stat.h>

namespace ringlore::BackupFile {

namespace {

// Built once from maxBytes and shared by both size refusals.
const QString tooLarge = QStringLiteral("it is larger than %1 bytes").arg(maxBytes);

Contents refused(const QString& path, Contents::Failure failure, const QString& why)
{
    qCWarning(lcVault, "The backup file %s was not read: %s", qUtf8Printable(path),
              qUtf8Printable(why));
    Contents contents;
    contents.failure = failure;
    return contents;
}

Contents readFile(const QString& path)
{
    QFile file;
    struct stat opened {};
    // RegularFile fills `opened` with the stat of the file it opened; its notRegular refusal maps
    // to notRegular, every other refusal to unreadable.
    if (const std::optional<RegularFile::Refusal> refusal = RegularFile::open(file, path, &opened))
        return refused(path,
                       refusal->kind == RegularFile::Refusal::Kind::notRegular
                           ? Contents::Failure::notRegular
                           : Contents::Failure::unreadable,
                       refusal->reason);
    // Refused on the reported size alone, before any buffer is allocated.
    if (opened.st_size > maxBytes)
        return refused(path, Contents::Failure::tooLarge, tooLarge);
    // To the end, which lies beyond the size seen when the file grows meanwhile (or for a
    // file that tells no size), but never past the limit.
    QByteArray bytes(qsizetype(opened.st_size) + 1, Qt::Uninitialized);
    qint64 length = 0;
    for (;;) {
        // Each read fills the unused tail of the buffer.
        const qint64 got = file.read(bytes.data() + length, bytes.size() - length);
        if (got < 0)
            return refused(path, Contents::Failure::unreadable, file.errorString());
        if (got == 0)
            break;
        length += got;
        // Checked after every read, so a file that grows while being read is refused once it
        // passes the limit.
        if (length > maxBytes)
            return refused(path, Contents::Failure::tooLarge, tooLarge);
        if (length == bytes.size())
            bytes.resize(qsizetype(std::min(2 * length, maxBytes + 1)));
    }
    // Trimmed to the bytes actually read.
    bytes.truncate(qsizetype(length));
    return {std::move(bytes)};
}

// Run on a worker: nothing it throws leaves it.
Contents readNow(const QString& path)
{
    try {
        return readFile(path);
    } catch (const std::exception& e) {
        return refused(path, Contents::Failure::unreadable, QString::fromLocal8Bit(e.what()));
    }
}

} // namespace

QCoro::Task<Contents> read(QString path)
{
    // The path is moved into the worker call; the task resumes with the worker's Contents.
    co_return co_await resultLater(QtConcurrent::run(&readNow, std::move(path)));
}

} // namespace ringlore::BackupFile
