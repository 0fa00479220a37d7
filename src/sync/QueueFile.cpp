/*
 * Reads and writes the pending-call queue as JSON at a path fixed at construction. load opens the
 * file through RegularFile and treats a missing file as an empty queue. Other refusals are logged
 * and reported through error, and only entries that PendingCall::fromJson accepts are kept. save
 * first makes the private parent folder, then writes every call as a compact array through
 * AtomicFile::write. Each failure's text goes to error, and save returns false.
 */
#include "sync/QueueFile.h"

#include "platform/AtomicFile.h"
#include "platform/Paths.h"
#include "platform/PrivateFiles.h"
#include "platform/RegularFile.h"
#include "sync/SyncLog.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>

namespace ringlore {

QString QueueFile::defaultPath()
{
    return Paths::home() + QStringLiteral("/RingloreMacOs/queue.json");
}

QueueFile::QueueFile(QString path) : m_path(std::move(path)) {}

std::vector<PendingCall> QueueFile::load(QString* error) const
{
    QFile file;
    if (const std::optional<RegularFile::Refusal> refused = RegularFile::open(file, m_path)) {
        // A missing file is the normal state before the first save: nothing is logged and error is
        // left as it was.
        if (refused->kind == RegularFile::Refusal::Kind::missing)
            return {};
        qCWarning(lcSync, "The queue file %s could not be read: %s", qUtf8Printable(m_path),
                  qUtf8Printable(refused->reason));
        if (error)
            *error = refused->reason;
        return {};
    }
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll());
    // Unparsable JSON or an object gives an empty array(), so the loop below yields no calls. The
    // warning is the only sign of this.
    if (!doc.isArray())
        qCWarning(lcSync, "The queue file %s holds no list of calls: its calls are dropped",
                  qUtf8Printable(m_path));
    std::vector<PendingCall> calls;
    for (const QJsonValue& entry : doc.array()) {
        // Entries rejected by fromJson are dropped silently, and the rest keep their file order.
        if (auto call = PendingCall::fromJson(entry))
            calls.push_back(std::move(*call));
    }
    return calls;
}

bool QueueFile::save(const std::vector<PendingCall>& calls, QString* error) const
{
    const auto fail = [error](const QString& reason) {
        if (error)
            *error = reason;
        return false;
    };
    // The phone numbers of the calls are for the user's eyes only.
    if (const QString failure = PrivateFiles::makeFolder(QFileInfo(m_path).absolutePath());
        !failure.isEmpty())
        return fail(failure);
    QJsonArray array;
    for (const PendingCall& call : calls)
        array.append(call.toJson());
    QString failure;
    if (!AtomicFile::write(m_path, QJsonDocument(array).toJson(QJsonDocument::Compact), &failure))
        return fail(failure);
    return true;
}

} // namespace ringlore
