/*
 * Keeps a map from phone key to contact name, read from vCard files at a path kept in settings.
 * chooseAndRefresh asks the user for that path through the injected chooser and stores the answer,
 * then calls refresh. refresh checks whether the path can be read and sets the denied flag. It
 * then parses the files on a worker thread and publishes the names on the object's own thread, but
 * only if the object still exists.
 */
#include "records/MacContacts.h"

#include "account/AccountLog.h"
#include "platform/RegularFile.h"
#include "platform/RunDetached.h"
#include "platform/Settings.h"
#include "records/PhoneKey.h"
#include "records/RecordsLog.h"
#include "records/VCardParser.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>
#include <qcoro/qcorofuture.h>

namespace ringlore {

namespace {

// Why the chosen source cannot be read, which counts as refused access; nothing when it can.
std::optional<QString> sourceProblem(const QString& path)
{
    // A folder is usable only when it can be both listed (read) and entered (execute). A file goes
    // through RegularFile::open, whose refusal reason is reported.
    const QFileInfo info(path);
    if (info.isDir())
        return info.isReadable() && info.isExecutable()
                   ? std::nullopt
                   : std::optional(QStringLiteral("the folder cannot be read"));
    QFile file;
    const std::optional<RegularFile::Refusal> refused = RegularFile::open(file, path);
    return refused ? std::optional(refused->reason) : std::nullopt;
}

QStringList vcardFiles(const QString& source)
{
    // A path that is not a folder is taken as a single vCard file. In a folder, only the .vcf
    // files are read, in name order, so earlier names come first in loadNames.
    if (!QFileInfo(source).isDir())
        return {source};
    QStringList files;
    const QDir dir(source);
    const QStringList names = dir.entryList({QStringLiteral("*.vcf")}, QDir::Files, QDir::Name);
    for (const QString& name : names)
        files.append(dir.filePath(name));
    return files;
}

} // namespace

MacContacts::MacContacts(std::shared_ptr<Settings> settings, SourceChooser chooser, QObject* parent)
    : QObject(parent), m_settings(std::move(settings)), m_chooser(std::move(chooser))
{
}

QCoro::Task<void> MacContacts::refresh()
{
    QPointer<MacContacts> self(this);
    const std::optional<QString> source = m_settings->stringValue(sourceKey);
    // No source, or an empty one (the choice refused), is no failure.
    if (!source || source->isEmpty()) {
        setDenied(true);
        co_return;
    }
    if (const std::optional<QString> problem = sourceProblem(*source)) {
        qCWarning(lcRecords, "The contacts at %s cannot be read: %s", qUtf8Printable(*source),
                  qUtf8Printable(*problem));
        setDenied(true);
        co_return;
    }
    // denied is cleared before loading starts, so the flag reflects only whether the source can be
    // read, not whether parsing found any names.
    setDenied(false);
    // loadNames is static and gets the source by value, so the worker thread never touches this
    // object's fields.
    NameMap names = co_await QtConcurrent::run(&MacContacts::loadNames, *source);
    // The object may be destroyed while the worker runs. The QPointer becomes null in that case,
    // and the result is dropped.
    if (self)
        setNames(std::move(names));
}

void MacContacts::openPrivacySettings()
{
    runDetached(chooseAndRefresh(), lcRecords); // the choice dialog outlives this call
}

void MacContacts::setSourceChooser(SourceChooser chooser)
{
    m_chooser = std::move(chooser);
}

QCoro::Task<void> MacContacts::chooseAndRefresh()
{
    // A second request while the chooser is open does nothing. A missing chooser does nothing
    // either.
    if (!m_chooser || m_choosing)
        co_return;
    QPointer<MacContacts> self(this);
    m_choosing = true;
    std::optional<QString> chosen;
    bool answered = true;
    try {
        chosen = co_await m_chooser();
    } catch (...) {
        qCWarning(lcRecords, "The contacts source could not be chosen: %s",
                  qUtf8Printable(logText(std::current_exception())));
        answered = false; // like a pane that failed to open: nothing changes
    }
    // Once the object is gone, nothing of it may be touched, not even m_choosing.
    if (!self)
        co_return;
    m_choosing = false;
    if (!answered)
        co_return;
    // A new choice is saved. A refusal is saved as an empty text only when no source was stored
    // before. A cancel that follows an earlier choice returns here and keeps the old source with
    // no refresh.
    if (chosen)
        m_settings->setValue(sourceKey, *chosen);
    else if (!m_settings->contains(sourceKey))
        m_settings->setValue(sourceKey, QString()); // a refusal, kept across launches
    else
        co_return;
    co_await refresh();
}

MacContacts::NameMap MacContacts::loadNames(const QString& source)
{
    NameMap names;
    for (const QString& path : vcardFiles(source)) {
        QFile file;
        if (const std::optional<RegularFile::Refusal> refused = RegularFile::open(file, path)) {
            qCWarning(lcRecords, "The contacts file %s could not be read: %s", qUtf8Printable(path),
                      qUtf8Printable(refused->reason));
            // The first file that cannot be opened ends the loop. Names gathered from earlier
            // files are still returned.
            break;
        }
        for (const VCardContact& contact : parseVCards(file.readAll()))
            addContact(contact, names);
    }
    return names;
}

void MacContacts::addContact(const VCardContact& contact, NameMap& names)
{
    // The organization stands in for a contact with no full name. A contact with neither is
    // ignored.
    const QString& name = contact.fullName.isEmpty() ? contact.organization : contact.fullName;
    if (name.isEmpty())
        return;
    for (const QString& number : contact.phones) {
        const QString key = phoneKey(number);
        // The first contact seen for a key keeps it. If two files share a number, the file earlier
        // in name order supplies its name.
        if (!isIndexableKey(key) || names.contains(key))
            continue;
        names.insert(key, name);
    }
}

void MacContacts::setNames(NameMap names)
{
    m_names = std::move(names);
    emit namesChanged();
}

void MacContacts::setDenied(bool denied)
{
    // The signal fires on every call, even when the value is unchanged.
    m_denied = denied;
    emit deniedChanged();
}

} // namespace ringlore
