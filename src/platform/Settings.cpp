#include "platform/Settings.h"

#include "platform/AtomicFile.h"
#include "platform/PlatformLog.h"
#include "platform/PrivateFiles.h"
#include "platform/RegularFile.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <sys/stat.h>
#include <utility>

namespace ringlore {

namespace {

// Where QSettings keeps the app's native settings on Linux, without the files it would read
// beside it (the organization's and the system's), which the app never writes.
QString nativePath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QLatin1Char('/') + QCoreApplication::organizationName() + QLatin1Char('/') +
           QCoreApplication::applicationName() + QStringLiteral(".conf");
}

// QSettings takes its lock with no bound on the wait: at a path holding anything but a lock
// file it waits for ever. Why a save must not be made now, else nothing.
QString lockObstruction(const QString& settingsPath)
{
    const QString lock = QFileInfo(settingsPath).absoluteFilePath() + QStringLiteral(".lock");
    struct stat info {};
    if (::lstat(QFile::encodeName(lock).constData(), &info) != 0 || S_ISREG(info.st_mode))
        return {};
    return QStringLiteral("%1 is not a regular file").arg(lock);
}

} // namespace

Settings::Settings() : Settings(nativePath()) {}

Settings::Settings(const QString& path) : m_path(path)
{
    attach();
}

Settings::~Settings()
{
    if (!m_unsaved.empty())
        save();
}

bool Settings::attach()
{
    QFile file;
    if (const std::optional<RegularFile::Refusal> refused = RegularFile::open(file, m_path);
        refused && refused->kind != RegularFile::Refusal::Kind::missing) {
        qCWarning(lcPlatform, "The settings at %s are not read: %s", qPrintable(m_path),
                  qPrintable(refused->reason));
        return false;
    }
    if (!m_settings) {
        m_settings = std::make_unique<QSettings>(m_path, QSettings::NativeFormat);
        protect();
    }
    return true;
}

// The folder is private before the first write, so no other user ever sees the file, and a
// file an older version left readable is closed.
void Settings::protect()
{
    const QFileInfo file(m_path);
    PrivateFiles::makeFolder(file.absolutePath());
    if (file.exists())
        PrivateFiles::restrictFile(file.filePath());
}

bool Settings::contains(const QString& key) const
{
    if (const auto unsaved = m_unsaved.find(key); unsaved != m_unsaved.end())
        return unsaved->second.has_value();
    return m_settings && m_settings->contains(key);
}

QVariant Settings::value(const QString& key) const
{
    if (const auto unsaved = m_unsaved.find(key); unsaved != m_unsaved.end())
        return unsaved->second.value_or(QVariant());
    return m_settings ? m_settings->value(key) : QVariant();
}

bool Settings::setValue(const QString& key, const QVariant& value)
{
    m_unsaved[key] = value;
    return save();
}

bool Settings::remove(const QString& key)
{
    m_unsaved[key] = std::nullopt;
    return save();
}

std::optional<bool> Settings::boolValue(const QString& key) const
{
    const QVariant v = value(key);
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
    const QVariant v = value(key);
    if (!v.isValid() || v.typeId() != QMetaType::QString)
        return std::nullopt;
    return v.toString();
}

std::optional<qint64> Settings::int64Value(const QString& key) const
{
    const QVariant v = value(key);
    if (!v.isValid())
        return std::nullopt;
    bool ok = false;
    const qint64 n = v.toString().toLongLong(&ok);
    if (!ok)
        return std::nullopt;
    return n;
}

bool Settings::save()
{
    if (!attach())
        return false;
    const QString failure = write();
    if (failure.isEmpty())
        return true;
    qCWarning(lcPlatform, "The settings could not be saved to %s: %s", qPrintable(m_path),
              qPrintable(failure));
    return false;
}

QString Settings::write()
{
    if (const QString obstruction = lockObstruction(m_path); !obstruction.isEmpty())
        return obstruction;
    for (const auto& [key, value] : std::exchange(m_unsaved, {})) {
        if (value)
            m_settings->setValue(key, *value);
        else
            m_settings->remove(key);
    }
    m_settings->sync();
    // A change also asked QSettings to save on its own at the next turn of the event loop,
    // which would read the file again whatever stands there by then: it was saved just now.
    QCoreApplication::removePostedEvents(m_settings.get(), QEvent::UpdateRequest);
    // A rewrite keeps the mode of the file it replaces; only a new file needs this.
    PrivateFiles::restrictFile(m_path);
    return rewrite();
}

QString Settings::rewrite() const
{
    if (m_settings->status() != QSettings::NoError)
        return QStringLiteral("not written");
    QFile file;
    if (const std::optional<RegularFile::Refusal> refused = RegularFile::open(file, m_path))
        return refused->kind == RegularFile::Refusal::Kind::missing
                   ? QString() // nothing stored yet
                   : refused->reason;
    QString failure;
    AtomicFile::write(m_path, file.readAll(), &failure);
    return failure;
}

} // namespace ringlore
