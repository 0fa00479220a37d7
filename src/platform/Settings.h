#pragma once

#include <QSettings>
#include <QString>
#include <QVariant>
#include <memory>
#include <optional>

namespace ringlore {

// The user defaults: a thin wrapper over QSettings so tests can point it at a file.
// QSettings' INI backend hands stored Booleans back as the text "true"/"false";
// boolValue reads those as Booleans. The file holds the account's e-mail: it is kept 0600 in
// a 0700 folder, and every change is written at once and flushed to disk.
class Settings {
public:
    Settings();                             // the app's native settings
    explicit Settings(const QString& path); // an INI file, for tests and tools

    bool contains(const QString& key) const;
    QVariant value(const QString& key) const;
    // Both save at once; false (and a warning logged) when the file could not be saved.
    bool setValue(const QString& key, const QVariant& value);
    bool remove(const QString& key);

    // The Boolean stored under key; std::nullopt when absent or not a Boolean.
    std::optional<bool> boolValue(const QString& key) const;
    // The text stored under key; std::nullopt when absent.
    std::optional<QString> stringValue(const QString& key) const;
    // The 64-bit integer stored under key; std::nullopt when absent or not an integer.
    std::optional<qint64> int64Value(const QString& key) const;

    bool sync();

private:
    void protect();

    std::unique_ptr<QSettings> m_settings;
};

} // namespace ringlore
