#pragma once

#include <QHash>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

namespace ringlore {

class Settings;
struct VCardContact;

// Names for numbers from the user's address book: a vCard file, or a folder of them, that
// the user chose. Choosing it is the access request, made only where the user asks for
// access; a cancelled choice or an unreadable source counts as refused access. Lives on the
// main thread; the files are read off it.
class MacContacts : public QObject {
    Q_OBJECT

public:
    using NameMap = QHash<QString, QString>; // phone key -> contact name

    // Asks the user for a .vcf file or a folder of them; std::nullopt when cancelled.
    // The UI supplies it (a file dialog), so this class stays free of widgets.
    using SourceChooser = std::function<QCoro::Task<std::optional<QString>>()>;

    // The settings key holding the chosen path; an empty text records a refusal.
    static constexpr const char* sourceKey = "contactsSource";

    MacContacts(std::shared_ptr<Settings> settings, SourceChooser chooser,
                QObject* parent = nullptr);

    // Published fields.
    const NameMap& names() const { return m_names; }
    bool denied() const { return m_denied; }

    // Reads every contact of the chosen source off the main thread and replaces names().
    // Asks nothing: with no source chosen yet, a refused one or an unreadable one (a file
    // that is not a regular one included), access is denied. Never throws.
    QCoro::Task<void> refresh();

    // The access request and the stand-in for the privacy pane: lets the user choose the
    // source. A choice is stored and loaded; a cancel is stored as a refusal unless a source
    // was chosen before, which then stays. One choice at a time.
    void openPrivacySettings();
    void setSourceChooser(SourceChooser chooser);

    // Every contact of a .vcf file or of the .vcf files of a folder; an unreadable file, or
    // one that is not a regular file (never opened, or opened without waiting), ends the read
    // with the names gathered so far. Safe on any thread.
    static NameMap loadNames(const QString& source);
    static void addContact(const VCardContact& contact, NameMap& names);

signals:
    void namesChanged();
    void deniedChanged();

private:
    QCoro::Task<void> chooseAndRefresh();
    void setNames(NameMap names);
    void setDenied(bool denied);

    std::shared_ptr<Settings> m_settings;
    SourceChooser m_chooser;
    bool m_choosing = false;
    NameMap m_names;
    bool m_denied = false;
};

} // namespace ringlore
