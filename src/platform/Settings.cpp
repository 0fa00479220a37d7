#include "platform/Settings.h"

#include "platform/AtomicFile.h"
#include "platform/PlatformLog.h"
#include "platform/PrivateFiles.h"

#include <QFile>
#include <QFileInfo>

namespace ringlore {

Settings::Settings() : m_settings(std::make_unique<QSettings>())
{
    protect();
}

Settings::Settings(const QString& path)
    : m_settings(std::make_unique<QSettings>(path, QSettings::IniFormat))
{
    protect();
}

// The folder is private before the first write, so no other user ever sees the file, and a
// file an older version left readable is closed.
void Settings::protect()
{
    const QFileInfo file(m_settings->fileName());
    PrivateFiles::makeFolder(file.absolutePath());
    if (file.exists())
        PrivateFiles::restrictFile(file.filePath());
}

bool Settings::contains(const QString& key) const
{
    return m_settings->contains(key);
}

QVariant Settings::value(const QString& key) const
{
    return m_settings->value(key);
}

bool Settings::setValue(const QString& key, const QVariant& value)
{
    m_settings->setValue(key, value);
    return sync();
}

bool Settings::remove(const QString& key)
{
    m_settings->remove(key);
    return sync();
}

std::optional<bool> Settings::boolValue(const QString& key) const
{
    const QVariant v = m_settings->value(key);
    if (v.typeId() == QMetaType::Bool)
        return v.toBool();
    if (v.typeId() == QMetaType::QString) {
        const QString s = v.toString();
        if (s == QLatin1String("true"))
            return true;
        if (s == QLatin1String("false"))
            return false;
    }
    return std::nullopt;
}

std::optional<QString> Settings::stringValue(const QString& key) const
{
    const QVariant v = m_settings->value(key);
    if (!v.isValid() || v.typeId() != QMetaType::QString)
        return std::nullopt;
    return v.toString();
}

std::optional<qint64> Settings::int64Value(const QString& key) const
{
    const QVariant v = m_settings->value(key);
    if (!v.isValid())
        return std::nullopt;
    bool ok = false;
    const qint64 n = v.toString().toLongLong(&ok);
    if (!ok)
        return std::nullopt;
    return n;
}

bool Settings::sync()
{
    m_settings->sync();
    const QString path = m_settings->fileName();
    // A rewrite keeps the mode of the file it replaces; only a new file needs this.
    PrivateFiles::restrictFile(path);
    QFile file(path);
    QString failure;
    if (m_settings->status() != QSettings::NoError)
        failure = QStringLiteral("not written");
    else if (!file.exists())
        return true; // nothing stored yet
    else if (!file.open(QIODevice::ReadOnly))
        failure = file.errorString();
    // QSettings replaces its file but ignores a failed flush and never flushes the folder:
    // what it wrote goes through the durable path once more.
    else if (AtomicFile::write(path, file.readAll(), &failure))
        return true;
    qCWarning(lcPlatform, "The settings could not be saved to %s: %s", qPrintable(path),
              qPrintable(failure));
    return false;
}

} // namespace ringlore
