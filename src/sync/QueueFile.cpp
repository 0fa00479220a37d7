#include "sync/QueueFile.h"

#include "platform/Paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSaveFile>

namespace ringlore {

QString QueueFile::defaultPath()
{
    return Paths::home() + QStringLiteral("/RingloreMacOs/queue.json");
}

QueueFile::QueueFile(QString path) : m_path(std::move(path)) {}

std::vector<PendingCall> QueueFile::load() const
{
    QFile file(m_path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll());
    std::vector<PendingCall> calls;
    for (const QJsonValue& entry : doc.array()) {
        if (auto call = PendingCall::fromJson(entry))
            calls.push_back(std::move(*call));
    }
    return calls;
}

bool QueueFile::save(const std::vector<PendingCall>& calls) const
{
    if (!QDir().mkpath(QFileInfo(m_path).absolutePath()))
        return false;
    QJsonArray array;
    for (const PendingCall& call : calls)
        array.append(call.toJson());
    QSaveFile file(m_path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(QJsonDocument(array).toJson(QJsonDocument::Compact));
    return file.commit();
}

} // namespace ringlore
