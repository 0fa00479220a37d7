#pragma once

#include <QSettings>
#include <QString>
#include <QVariant>
#include <map>
#include <memory>
#include <optional>

namespace ringlore {

// The user defaults: a thin wrapper over QSettings so tests can point it at a file.
// QSettings' INI backend hands stored Booleans back as the text "true"/"false";
// boolValue reads those as Booleans. The file holds the account's e-mail: it is kept 0600 in
// a 0700 folder, and every change is written at once and flushed to disk.
//
// QSettings reads its file with an open that waits for a writer when another program put a
// named pipe there: it is given the file only while that is a regular file or missing. It
// takes a lock file beside it at each save, waiting as long as something other than a lock
// file (a named pipe, a folder, a link) stands there: a save is only made while that path is a
// regular file or missing. While something else stands at either, no change is saved (a
// warning tells why); changes are kept here and saved with the next save that can be made.
class Settings {
public:
    Settings();                             // the app's native settings file
    explicit Settings(const QString& path); // an INI file, for tests and tools
    // Tries once more to save changes kept here.
    ~Settings();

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

private:
    // Whether the file may be handed to QSettings now: it is a regular file or missing. Makes
    // the QSettings of the file the first time it may.
    bool attach();
    void protect();
    // Saves the changes kept here with what QSettings holds; false (and a warning logged) when
    // it could not.
    bool save();
    // Hands the changes to QSettings and writes its file: why that failed, else nothing.
    QString write();
    // QSettings replaces its file but ignores a failed flush and never flushes the folder:
    // what it wrote goes through the durable path once more. Why that failed, else nothing.
    QString rewrite() const;

    QString m_path;
    std::unique_ptr<QSettings> m_settings;                // null until the file first may be read
    std::map<QString, std::optional<QVariant>> m_unsaved; // a removed key holds nothing
};

} // namespace ringlore
