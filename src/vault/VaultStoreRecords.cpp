// The record operations of VaultStore and how their changes reach the vault file.
#include "vault/JsonText.h"
#include "vault/UnconfirmedSave.h"
#include "vault/VaultLog.h"
#include "vault/VaultRecordReaders.h"
#include "vault/VaultRecordText.h"
#include "vault/VaultStore.h"
#include "vault/WorkerResult.h"

#include <QPointer>

namespace ringlore {

namespace {

const QString couldNotSave = QStringLiteral("Could not save vault");
const QString changedElsewhere =
    QStringLiteral("The Private Space was changed elsewhere and could not be read again.");
const QString busyElsewhere = QStringLiteral(
    "Another copy of Ringlore kept the Private Space busy, so the change was not saved.");
const QString changedInAnotherCopy = QStringLiteral(
    "The item was changed or deleted in another copy of Ringlore, so this change was not saved.");
const QString locked = QStringLiteral("The Private Space is locked.");
const QString nothingToSave = QStringLiteral("There is nothing to save.");
const QString unreadable = QStringLiteral("The item could not be read.");

QByteArray utf8Of(const QString& text)
{
    return text.toUtf8();
}

// An edit's mark that it was made from this record.
std::optional<std::optional<StoredText>> madeFromRecord(StoredText record)
{
    return std::optional<std::optional<StoredText>>(std::in_place, std::move(record));
}

// Moves the items opened in `from` into `into`.
void takeIn(OpenedItems& into, OpenedItems& from)
{
    auto take = [](auto& to, auto& items) {
        for (auto& [id, entry] : items)
            to.insert_or_assign(id, std::move(entry));
        items.clear();
    };
    take(std::get<0>(into), std::get<0>(from));
    take(std::get<1>(into), std::get<1>(from));
    take(std::get<2>(into), std::get<2>(from));
    take(std::get<3>(into), std::get<3>(from));
    take(std::get<4>(into), std::get<4>(from));
}

} // namespace

void VaultStore::decodeItems()
{
    if (!m_masterKey)
        return;
    RecordCipher cipher(*m_env.crypto, *m_masterKey);
    publishItems(VaultItemLists::openItems(m_records, cipher, m_opened));
}

bool VaultStore::mayChange()
{
    if (isUnlocked() && m_keyring)
        return true;
    setError(locked);
    return false;
}

std::optional<QString> VaultStore::newItemText(const QString& text)
{
    if (!mayChange())
        return std::nullopt;
    QString trimmed = text.trimmed();
    if (!trimmed.isEmpty())
        return trimmed;
    setError(nothingToSave);
    return std::nullopt;
}

std::optional<VaultStore::StandingRecord> VaultStore::standingRecord(const QString& collection,
                                                                     const QString& id)
{
    if (!mayChange())
        return std::nullopt;
    const StoredText* stored = m_records.find(collection, id);
    if (!stored) {
        setError(changedInAnotherCopy);
        return std::nullopt;
    }
    SecureBytes plaintext;
    if (RecordCipher(*m_env.crypto, *m_masterKey).open(stored->view(), plaintext)) {
        QString text = RecordCipher::openedText(plaintext);
        if (std::optional<std::vector<JsonText::Member>> members = JsonText::objectMembers(text))
            return StandingRecord{*stored, std::move(text), std::move(*members)};
    }
    setError(unreadable);
    return std::nullopt;
}

QCoro::Task<bool> VaultStore::putRecord(QString collection, QString id, QString text,
                                        std::optional<std::optional<StoredText>> madeFrom)
{
    StoredText stored;
    try {
        stored = StoredText(RecordCipher(*m_env.crypto, *m_masterKey).seal(bytesOf(utf8Of(text))));
    } catch (const std::exception& e) {
        qCWarning(lcVault, "A record was not sealed: %s", e.what());
        setError(couldNotSave);
        co_return false;
    }
    Edits edits{{std::move(collection), std::move(id), std::move(stored), std::move(madeFrom)}};
    const bool kept = co_await change(std::move(edits), {});
    co_return kept;
}

QCoro::Task<bool> VaultStore::change(Edits edits, OpenedItems opened)
{
    m_records.apply(edits);
    takeIn(m_opened, opened);
    decodeItems();
    auto pending = std::make_shared<Pending>(Pending{edits, false, std::nullopt});
    m_pending.push_back(pending);
    QFuture<VaultWriter::Result> written =
        m_env.writer->change(m_session, *m_keyring, std::move(edits), m_env.lockWait);
    const bool kept = co_await settle(std::move(written), std::move(pending));
    co_return kept;
}

QCoro::Task<bool> VaultStore::settle(QFuture<VaultWriter::Result> written,
                                     std::shared_ptr<Pending> pending)
{
    // The store may be locked or gone by the time the change is written: the writer wrote it
    // all the same.
    const QPointer<VaultStore> store(this);
    const quint64 session = m_session;
    VaultWriter::Result result = co_await resultLater(std::move(written));
    const bool kept = result.kept();
    if (!store || store->m_session != session)
        co_return kept;
    if (!pending->quiet)
        store->report(result);
    pending->result = std::move(result);
    store->takeResults();
    co_return kept;
}

void VaultStore::takeResults()
{
    while (!m_pending.empty() && m_pending.front()->result) {
        const std::shared_ptr<Pending> done = std::move(m_pending.front());
        m_pending.pop_front();
        takeResult(*done);
    }
}

void VaultStore::takeResult(Pending& done)
{
    VaultWriter::Result& result = *done.result;
    const bool told = result.records.has_value();
    if (told)
        m_told = std::move(*result.records);
    else if (VaultWriter::holds(result.status))
        m_told.apply(done.edits);
    if (!told && result.kept())
        return; // the lists show it already
    // What the writer told of, then the changes still waiting for it where they still apply.
    m_records = m_told;
    for (const std::shared_ptr<Pending>& waiting : m_pending)
        m_records.apply(waiting->edits);
    decodeItems();
}

void VaultStore::report(const VaultWriter::Result& result)
{
    switch (result.status) {
    case VaultWriter::Status::written:
        if (m_warning)
            setWarning(std::nullopt);
        break;
    case VaultWriter::Status::unconfirmed:
        setWarning(UnconfirmedSave::text);
        break;
    case VaultWriter::Status::failed:
    case VaultWriter::Status::exists:
        setError(couldNotSave);
        return;
    case VaultWriter::Status::busy:
        setError(busyElsewhere);
        return;
    case VaultWriter::Status::unreadable:
        setError(changedElsewhere);
        return;
    }
    if (!result.kept()) {
        qCWarning(lcVault, "A change was not saved: its record was changed or deleted in the "
                           "vault file by another copy of the program");
        setError(changedInAnotherCopy);
    }
}

QCoro::Task<bool> VaultStore::deleteRecordAsync(QString collection, QString id)
{
    if (!mayChange())
        co_return false;
    const StoredText* standing = m_records.find(collection, id);
    if (!standing)
        co_return true; // gone already
    Edits edits{{std::move(collection), std::move(id), std::nullopt, madeFromRecord(*standing)}};
    const bool kept = co_await change(std::move(edits), {});
    co_return kept;
}

QCoro::Task<bool> VaultStore::addNoteAsync(QString text)
{
    const std::optional<QString> trimmed = newItemText(text);
    if (!trimmed)
        co_return false;
    const QString id = newId();
    const bool kept = co_await putRecord(VaultCollection::notes, id,
                                         VaultRecordText::note(id, *trimmed), std::nullopt);
    co_return kept;
}

QCoro::Task<bool> VaultStore::addPromiseAsync(QString text)
{
    const std::optional<QString> trimmed = newItemText(text);
    if (!trimmed)
        co_return false;
    const QString id = newId();
    QString record = VaultRecordText::built({{QLatin1StringView("id"), JsonText::quote(id)},
                                             {QLatin1StringView("text"), JsonText::quote(*trimmed)},
                                             {QLatin1StringView("done"), QStringLiteral("false")}});
    const bool kept =
        co_await putRecord(VaultCollection::promises, id, std::move(record), std::nullopt);
    co_return kept;
}

QCoro::Task<bool> VaultStore::addContactAsync(QString name, QString phone)
{
    const std::optional<QString> trimmed = newItemText(name);
    if (!trimmed)
        co_return false;
    const QString id = newId();
    QString record = VaultRecordText::built({{QLatin1StringView("id"), JsonText::quote(id)},
                                             {QLatin1StringView("name"), JsonText::quote(*trimmed)},
                                             {QLatin1StringView("phone"), JsonText::quote(phone)}});
    const bool kept =
        co_await putRecord(VaultCollection::contacts, id, std::move(record), std::nullopt);
    co_return kept;
}

QCoro::Task<bool> VaultStore::updateNoteAsync(QString id, QString text)
{
    std::optional<StandingRecord> standing = standingRecord(VaultCollection::notes, id);
    if (!standing)
        co_return false;
    JsonText::set(standing->members, QStringLiteral("text"), JsonText::quote(text));
    const bool kept =
        co_await putRecord(VaultCollection::notes, id, JsonText::objectText(standing->members),
                           madeFromRecord(std::move(standing->stored)));
    co_return kept;
}

QCoro::Task<bool> VaultStore::togglePromiseAsync(QString id)
{
    std::optional<StandingRecord> standing = standingRecord(VaultCollection::promises, id);
    if (!standing)
        co_return false;
    const bool done = VaultRecordReaders::decodePromise(utf8Of(standing->text), id)->done;
    JsonText::set(standing->members, QStringLiteral("done"),
                  done ? QStringLiteral("false") : QStringLiteral("true"));
    const bool kept =
        co_await putRecord(VaultCollection::promises, id, JsonText::objectText(standing->members),
                           madeFromRecord(std::move(standing->stored)));
    co_return kept;
}

} // namespace ringlore
