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
// the user chose. Choosing it is the access request; a cancelled choice or an unreadable
// source counts as refused access. Lives on the main thread; the files are read off it.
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

    // Asks for a source when none was ever chosen, then reads every contact off the main
    // thread and replaces names(). Never throws.
    QCoro::Task<void> refresh();

    // The stand-in for the privacy pane: lets the user choose the source again, and on a
    // choice stores it and refreshes.
    void openPrivacySettings();

    // Every contact of a .vcf file or of the .vcf files of a folder; an unreadable file
    // ends the read with the names gathered so far. Safe on any thread.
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
    NameMap m_names;
    bool m_denied = false;
};

} // namespace ringlore
