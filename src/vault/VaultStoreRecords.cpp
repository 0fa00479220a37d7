// The record operations of VaultStore and how their changes reach the vault file.
#include "platform/RunDetached.h"
#include "vault/JsonText.h"
#include "vault/LostChanges.h"
#include "vault/UnconfirmedSave.h"
#include "vault/VaultLog.h"
#include "vault/VaultRecordReaders.h"
#include "vault/VaultRecordText.h"
#include "vault/VaultStore.h"
#include "vault/WorkerResult.h"

#include <QDir>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>

namespace ringlore {

namespace {

using Status = VaultWriter::Status;

// The messages that mayChange, newItemText and openRecord hand to setError.
const QString locked = QStringLiteral("The Private Space is locked.");
const QString nothingToSave = QStringLiteral("There is nothing to save.");
const QString unreadable = QStringLiteral("The item could not be read.");

// Why a change was not kept: the sentence its operation shows, and the cause alone, for the
// note that tells of it after the vault was locked.
struct Reason {
    // Set as the error at once by the operation whose change was not kept.
    QString sentence;
    // Completes lostNote's sentence when the result arrives after the store was locked or
    // replaced.
    QString cause;
};

// Given when the writer held the file but an edit did not apply, and also when an update finds no
// standing record to work from.
const Reason changedInAnotherCopy{
    QStringLiteral("The item was changed or deleted in another copy of Ringlore, so this change "
                   "was not saved."),
    QStringLiteral("the item was changed or deleted in another copy of Ringlore")};
// Chosen instead of changedInAnotherCopy when the edit was made over a record whose own change
// this program had not kept (see madeFromUnkept).
const Reason earlierNotSaved{
    QStringLiteral("An earlier change to this item was not saved, so this one was not either."),
    QStringLiteral("an earlier change to the item was not saved")};

// Maps a writer status to its reason. written, unconfirmed, failed and exists fall through to the
// generic reason at the end, which putRecord also gets by passing failed.
Reason reasonOf(Status status, const QString& folder)
{
    switch (status) {
    case Status::written:
    case Status::unconfirmed:
        break;
    case Status::notPrivate:
        // Only the sentence names the folder; the cause stays short because lostNote sets it
        // inside a longer note.
        return {QStringLiteral("Could not save vault: others may open its folder %1, or it is not "
                               "yours. The folder must be your own and closed to others "
                               "(chmod 700).")
                    .arg(QDir::toNativeSeparators(folder)),
                QStringLiteral("others may open its folder, or it is not yours")};
    case Status::busy:
        return {QStringLiteral("Another copy of Ringlore kept the Private Space busy, so the "
                               "change was not saved."),
                QStringLiteral("another copy of Ringlore kept the Private Space busy")};
    case Status::unreadable:
    // A file left in an older form is told the same as one that could not be read.
    case Status::unconverted:
        return {QStringLiteral("The Private Space was changed elsewhere and could not be read "
                               "again."),
                QStringLiteral("the Private Space was changed elsewhere and could not be read "
                               "again")};
    case Status::tooLarge:
        return {QStringLiteral("The Private Space's file was replaced by one too large to read, "
                               "so the change was not saved."),
                QStringLiteral("its file was replaced by one too large to read")};
    case Status::notRegular:
        return {QStringLiteral("The Private Space's file was replaced by something that is not a "
                               "regular file, so the change was not saved."),
                QStringLiteral("its file was replaced by something that is not a regular file")};
    case Status::abandoned:
        return {QStringLiteral("Ringlore quit before the change was saved."),
                QStringLiteral("Ringlore quit first")};
    case Status::failed:
    case Status::exists:
        break;
    }
    // The fallback for every status without a reason of its own.
    return {QStringLiteral("Could not save vault"),
            QStringLiteral("the vault file could not be written")};
}

// Why a change the writer answered was not kept, `earlier` when it was made from a record of
// an earlier change of this program that was not kept either.
Reason reasonOf(const VaultWriter::Result& result, const QString& folder, bool earlier)
{
    // A status that does not hold means the write as a whole was refused or failed. One that holds
    // but is not kept had some edit left unapplied.
    if (!VaultWriter::holds(result.status))
        return reasonOf(result.status, folder);
    return earlier ? earlierNotSaved : changedInAnotherCopy;
}

// What kind of item the edits changed, for a note about them.
QString kindOf(const VaultWriter::Edits& edits)
{
    // Any count other than one is named as records imported from a backup.
    if (edits.size() != 1)
        return QStringLiteral("the records imported from a backup");
    const QString& collection = edits.front().collection;
    if (collection == VaultCollection::notes)
        return QStringLiteral("a private note");
    if (collection == VaultCollection::contacts)
        return QStringLiteral("a private contact");
    if (collection == VaultCollection::promises)
        return QStringLiteral("a private promise");
    if (collection == VaultCollection::drafts)
        return QStringLiteral("a draft");
    if (collection == VaultCollection::audio)
        return QStringLiteral("an audio clip");
    return QStringLiteral("an item");
}

// For example, one edit in the notes collection with the busy cause gives "A change to a private
// note made before the Private Space was locked was not saved: another copy of Ringlore kept the
// Private Space busy."
QString lostNote(const VaultWriter::Edits& edits, const QString& cause)
{
    return QStringLiteral("A change to %1 made before the Private Space was locked was not "
                          "saved: %2.")
        .arg(kindOf(edits), cause);
}

QByteArray utf8Of(const QString& text)
{
    return text.toUtf8();
}

// An edit's mark that it was made from this record.
std::optional<std::optional<StoredText>> madeFromRecord(std::optional<StoredText> record)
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

// Opens the records into items off the main thread; what does not open stays unopened.
OpenedItems openOnWorker(CryptoBackend* crypto, SecureBytes key, VaultRecordMap records)
{
    OpenedItems opened;
    try {
        RecordCipher cipher(*crypto, key);
        VaultItemLists::openItems(records, cipher, opened);
    } catch (const std::exception& e) {
        qCWarning(lcVault, "Records another copy wrote were not opened: %s", e.what());
    } catch (...) {
        qCWarning(lcVault, "Records another copy wrote were not opened");
    }
    return opened;
}

// Compares the address of the bytes, not their content: an edit matches only when its base shares
// the very bytes of one of the records.
bool isMadeFromAny(const VaultRecordMap::Edit& edit, const std::vector<StoredText>& records)
{
    if (!edit.madeFrom || !*edit.madeFrom)
        return false;
    const char* bytes = (*edit.madeFrom)->view().data();
    return std::any_of(records.begin(), records.end(),
                       [bytes](const StoredText& r) { return r.view().data() == bytes; });
}

} // namespace

// The future is started at once so that change() can await it before the writer answers.
VaultStore::Pending::Pending(Edits edits, bool quiet) : edits(std::move(edits)), quiet(quiet)
{
    taken.start();
}

// A Pending whose last owner lets go without a result finishes with false, so an awaiting change()
// returns instead of waiting for ever.
VaultStore::Pending::~Pending()
{
    if (!taken.future().isFinished()) {
        taken.addResult(false);
        taken.finish();
    }
}

// Nothing opens without the master key. Otherwise every record of m_records is opened, reusing
// what m_opened already holds, and the result is published.
void VaultStore::decodeItems()
{
    if (!m_masterKey)
        return;
    RecordCipher cipher(*m_env.crypto, *m_masterKey);
    publishItems(VaultItemLists::openItems(m_records, cipher, m_opened));
}

// Needs both the unlocked state and a keyring, since change() hands *m_keyring to the writer.
bool VaultStore::mayChange()
{
    if (isUnlocked() && m_keyring)
        return true;
    setError(locked);
    return false;
}

// For example, "  hi  " gives "hi", while "   " trims to empty and sets nothingToSave.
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

// When the record stands in m_records, it is both stood and last. When it is gone, stood is empty,
// marking the edit as made from no record, and last carries the earlier base's record so that a
// note deleted elsewhere can be put back.
VaultStore::EditBase VaultStore::editBase(const QString& collection, const QString& id,
                                          const std::optional<EditBase>& earlier) const
{
    if (const StoredText* stored = m_records.find(collection, id))
        return {*stored, *stored};
    return {std::nullopt, earlier ? earlier->last : StoredText()};
}

// An add stays in m_addsNotSaved until a write that holds applies that collection and id.
bool VaultStore::neverSaved(const QString& collection, const QString& id) const
{
    return m_addsNotSaved.contains({collection, id});
}

// Describes what the shared writer is doing now. Idle gives nothing, so the caller picks its own
// text.
std::optional<QString> VaultStore::writerWait(const QString& onceDone) const
{
    switch (m_env.writer->activity()) {
    case VaultWriter::Activity::waitingForLock:
        return QStringLiteral("Another copy of Ringlore is using the Private Space; ") + onceDone;
    case VaultWriter::Activity::reading:
        return QStringLiteral("Reading what another copy of Ringlore saved.");
    case VaultWriter::Activity::writing:
        return QStringLiteral("Writing the Private Space to the disk.");
    case VaultWriter::Activity::idle:
        break;
    }
    return std::nullopt;
}

// Checks conversion first, then the writer's activity, then whether records another copy wrote are
// still being opened.
QString VaultStore::saveWait() const
{
    if (m_converting)
        return QStringLiteral("Another program saved the Private Space in an older form; its "
                              "notes are converted first.");
    if (std::optional<QString> writer =
            writerWait(QStringLiteral("the change is saved once it is done.")))
        return *writer;
    return m_opening ? QStringLiteral("Opening what another copy of Ringlore saved.")
                     : QStringLiteral("Saving the changes made before it.");
}

std::optional<QString> VaultStore::unlockWait() const
{
    return writerWait(QStringLiteral("the Private Space opens once it is done."));
}

// Uses m_masterKey, so callers check mayChange first. Fails with `unreadable` when the record does
// not open or its text is not a JSON object.
std::optional<VaultStore::OpenedRecord> VaultStore::openRecord(const StoredText& stored)
{
    SecureBytes plaintext;
    if (RecordCipher(*m_env.crypto, *m_masterKey).open(stored.view(), plaintext)) {
        QString text = RecordCipher::openedText(plaintext);
        if (std::optional<std::vector<JsonText::Member>> members = JsonText::objectMembers(text))
            return OpenedRecord{std::move(text), std::move(*members)};
    }
    setError(unreadable);
    return std::nullopt;
}

// When sealing throws, the generic failure reason is shown and nothing is changed. Otherwise the
// single edit goes through change() with madeFrom as given.
QCoro::Task<bool> VaultStore::putRecord(QString collection, QString id, QString text,
                                        std::optional<std::optional<StoredText>> madeFrom)
{
    StoredText stored;
    try {
        stored = StoredText(RecordCipher(*m_env.crypto, *m_masterKey).seal(bytesOf(utf8Of(text))));
    } catch (const std::exception& e) {
        qCWarning(lcVault, "A record was not sealed: %s", e.what());
        setError(reasonOf(Status::failed, QString()).sentence);
        co_return false;
    }
    Edits edits{{std::move(collection), std::move(id), std::move(stored), std::move(madeFrom)}};
    const bool kept = co_await change(std::move(edits), {});
    co_return kept;
}

// The edits apply to m_records before the writer answers, so the lists show them at once. Each
// change queues in m_pending, and its answer is taken in queue order by takeResults.
QCoro::Task<bool> VaultStore::change(Edits edits, OpenedItems opened)
{
    m_records.apply(edits);
    takeIn(m_opened, opened);
    decodeItems();
    auto pending = std::make_shared<Pending>(std::move(edits), false);
    m_pending.push_back(pending);
    // While old-format notes are converted, changes wait for the conversion to be written.
    if (!m_converting)
        give(pending, m_env.writer->change(m_session, *m_keyring, pending->edits, m_env.lockWait));
    // Resumes when takeResult, awaitWritten or ~Pending finishes the promise.
    const bool kept = co_await resultLater(pending->taken.future());
    co_return kept;
}

// `given` keeps endConversion from handing the same change to the writer twice. The QPointer and
// session let awaitWritten tell whether the answer still belongs to this store.
void VaultStore::give(const std::shared_ptr<Pending>& pending, QFuture<VaultWriter::Result> written)
{
    pending->given = true;
    runDetached(
        awaitWritten(this, m_session, m_env.writer->file().path(), pending, std::move(written)),
        lcVault);
}

// A static function: the store may be locked or gone by the time the change is written, and
// the writer wrote it all the same. One not kept then is remembered for the next unlock.
QCoro::Task<void> VaultStore::awaitWritten(QPointer<VaultStore> store, quint64 session,
                                           QString path, std::shared_ptr<Pending> pending,
                                           QFuture<VaultWriter::Result> written)
{
    VaultWriter::Result result = co_await resultLater(std::move(written));
    // A store that was locked and unlocked again has a new session, so an answer for the old one
    // never enters its m_pending.
    if (store && store->m_session == session) {
        store->written(pending, std::move(result));
        co_return;
    }
    // What the user gave up on quitting is no news to them.
    if (!result.kept() && !pending->quiet && result.status != Status::abandoned) {
        const QString folder = QFileInfo(path).path();
        LostChanges::instance().remember(
            path, lostNote(pending->edits, reasonOf(result, folder, false).cause));
    }
    // Finished here because no store will take it.
    pending->taken.addResult(result.kept());
    pending->taken.finish();
}

// An unconverted answer means the writer found the file in an older form and wrote nothing. The
// change is marked not given and waits in m_pending, and convertLegacy (started once) hands it
// over again through endConversion.
void VaultStore::written(const std::shared_ptr<Pending>& pending, VaultWriter::Result result)
{
    if (result.status == Status::unconverted) {
        pending->given = false;
        if (!m_converting)
            runDetached(convertLegacy(), lcVault);
        return;
    }
    pending->result = std::move(result);
    takeResults();
}

// The first pass reports each answered change in order, up to the first one still waiting, so
// errors show at once. The second pass retires answers only from the front, so m_told follows
// queue order; it stops while records are being opened.
void VaultStore::takeResults()
{
    for (const std::shared_ptr<Pending>& pending : m_pending) {
        if (!pending->result)
            break;
        if (!pending->reported)
            report(*pending);
    }
    while (!m_opening && !m_pending.empty() && m_pending.front()->result) {
        Pending& front = *m_pending.front();
        // Once: what the worker could not open opens with the lists.
        if (front.result->records && !front.toldOpened) {
            front.toldOpened = true;
            VaultRecordMap unopened = VaultItemLists::unopened(*front.result->records, m_opened);
            if (!unopened.collections().empty()) {
                // The rest wait until openTold finishes and calls takeResults again.
                runDetached(openTold(std::move(unopened)), lcVault);
                return;
            }
        }
        const std::shared_ptr<Pending> done = std::move(m_pending.front());
        m_pending.pop_front();
        takeResult(*done);
    }
    // m_unkept matters only while a change made over one of its records may still wait.
    if (m_pending.empty())
        m_unkept.clear();
}

// Opens the records on a worker thread with a copy of the master key. Afterwards it checks that
// the store is alive and in the same session, since it may have been locked meanwhile.
QCoro::Task<void> VaultStore::openTold(VaultRecordMap unopened)
{
    m_opening = true;
    const QPointer<VaultStore> store(this);
    const quint64 session = m_session;
    OpenedItems opened = co_await resultLater(QtConcurrent::run(
        &openOnWorker, m_env.crypto, SecureBytes(*m_masterKey), std::move(unopened)));
    if (!store || store->m_session != session)
        co_return;
    takeIn(store->m_opened, opened);
    store->m_opening = false;
    store->takeResults();
}

// When the writer told its full records, they replace m_told. Otherwise a status that held adds
// this change's edits to m_told.
void VaultStore::takeResult(Pending& done)
{
    VaultWriter::Result& result = *done.result;
    const bool told = result.records != nullptr;
    if (told)
        m_told = *result.records;
    else if (VaultWriter::holds(result.status))
        m_told.apply(done.edits);
    done.taken.addResult(result.kept());
    done.taken.finish();
    // For example, a kept change with no records told is already shown as the lists show it.
    if (!told && result.kept())
        return; // the lists show it already
    // Otherwise the view is rebuilt, which drops the edits the writer did not keep.
    showTold();
}

void VaultStore::showTold()
{
    // What the writer told of, then the changes still waiting for it where they still apply.
    m_records = m_told;
    for (const std::shared_ptr<Pending>& waiting : m_pending)
        m_records.apply(waiting->edits);
    decodeItems();
}

// `earlier` is found before trackAdds, because trackAdds changes the m_addsNotSaved that
// madeFromUnkept reads. The stored texts of unkept edits go into m_unkept, so that later changes
// made over them report earlierNotSaved.
void VaultStore::report(Pending& done)
{
    done.reported = true;
    const VaultWriter::Result& result = *done.result;
    // An unconfirmed save warns; a later plain write clears that warning.
    if (result.status == Status::unconfirmed)
        setWarning(UnconfirmedSave::text);
    else if (result.status == Status::written && m_warning)
        setWarning(std::nullopt);
    const bool earlier =
        !result.kept() && std::any_of(done.edits.begin(), done.edits.end(),
                                      [this](const auto& edit) { return madeFromUnkept(edit); });
    trackAdds(done);
    if (result.kept())
        return;
    for (const VaultRecordMap::Edit& edit : done.edits)
        if (edit.stored)
            m_unkept.push_back(*edit.stored);
    // A quiet change is recorded but shows no error.
    if (done.quiet)
        return;
    if (VaultWriter::holds(result.status))
        qCWarning(lcVault, "A change was not saved: %s",
                  earlier ? "an earlier change it was made over was not saved"
                          : "its record was changed or deleted in the vault file by another copy "
                            "of the program");
    setError(reasonOf(result, m_env.writer->file().folder(), earlier).sentence);
}

// True when the edit was made over a record this program put in place but the writer did not keep.
bool VaultStore::madeFromUnkept(const VaultRecordMap::Edit& edit) const
{
    // Besides the records of changes not kept while this one was pending: those of adds not
    // kept, however long ago.
    return isMadeFromAny(edit, m_unkept) ||
           (edit.madeFrom && *edit.madeFrom && neverSaved(edit.collection, edit.id));
}

// Returns early when nothing was lost and no add is waiting. For each edit, one applied by a write
// that held removes its id from m_addsNotSaved, and an add with a stored record that was not
// applied is remembered. For example, an unapplied add makes a later updateNote over it report
// earlierNotSaved.
void VaultStore::trackAdds(const Pending& done)
{
    const VaultWriter::Result& result = *done.result;
    if (result.kept() && m_addsNotSaved.empty())
        return;
    for (std::size_t i = 0; i < done.edits.size(); ++i) {
        const VaultRecordMap::Edit& edit = done.edits[i];
        std::pair<QString, QString> record(edit.collection, edit.id);
        if (VaultWriter::holds(result.status) && i < result.applied.size() && result.applied[i])
            m_addsNotSaved.erase(record);
        else if (!edit.madeFrom && edit.stored)
            m_addsNotSaved.insert(std::move(record));
    }
}

// m_converting makes new changes wait. The file is reopened on a worker; a failed reopen ends the
// conversion as unreadable, so the waiting changes get that answer. The converted records are
// shown first, then adopt hands the writer the converted records, the keyring and the legacy
// bytes.
QCoro::Task<void> VaultStore::convertLegacy()
{
    m_converting = true;
    const QPointer<VaultStore> store(this);
    const quint64 session = m_session;
    VaultSessionOpener::Opened opened = co_await resultLater(QtConcurrent::run(
        &VaultSessionOpener::reopen, opener(), SecureBytes(*m_masterKey), *m_keyring));
    if (!store || store->m_session != session)
        co_return;
    if (!opened.session) {
        store->endConversion({Status::unreadable, {}, nullptr});
        co_return;
    }
    store->takeConverted(*opened.session);
    QFuture<VaultWriter::Result> adopting =
        store->m_env.writer->adopt(session,
                                   {opened.session->fileVersion, *store->m_keyring, store->m_told,
                                    std::move(opened.session->legacyFile)},
                                   opened.session->converted, store->m_env.lockWait);
    const VaultWriter::Result adopted = co_await resultLater(std::move(adopting));
    // Checked again, since the store may have been locked while adopt ran.
    if (store && store->m_session == session)
        store->endConversion(adopted);
}

// The reopened records replace m_told, and showTold applies the waiting edits over them.
void VaultStore::takeConverted(VaultSession& session)
{
    m_told = std::move(session.records);
    takeIn(m_opened, session.opened);
    showTold();
}

// Clears m_converting first, so change() calls made from here on go straight to the writer.
void VaultStore::endConversion(const VaultWriter::Result& adopted)
{
    m_converting = false;
    // Converted or not, the changes that waited go on in their order: to the writer, or to
    // their report.
    for (const std::shared_ptr<Pending>& waiting : m_pending) {
        // Skips changes given before the conversion began and changes already answered.
        if (waiting->given || waiting->result)
            continue;
        if (VaultWriter::holds(adopted.status))
            give(waiting,
                 m_env.writer->change(m_session, *m_keyring, waiting->edits, m_env.lockWait));
        else
            waiting->result = VaultWriter::Result{adopted.status, {}, nullptr};
    }
    takeResults();
}

// Notes as lost only the changes that never reached the writer, since those were held for a
// conversion. Clearing m_pending lets each Pending no one else holds finish with false.
void VaultStore::dropRecords()
{
    for (const std::shared_ptr<Pending>& waiting : m_pending)
        if (!waiting->given && !waiting->result && !waiting->quiet)
            LostChanges::instance().remember(
                m_env.writer->file().path(),
                lostNote(waiting->edits, QStringLiteral("another program saved the Private Space "
                                                        "in an older form, not converted yet")));
    m_told = {};
    m_records = {};
    m_pending.clear();
    m_unkept.clear();
    m_addsNotSaved.clear();
    m_opened = {};
    m_opening = false;
    m_converting = false;
}

// Takes the notes, so each one shows once, joined into one error with a line for each.
void VaultStore::showLost()
{
    const QStringList lost = LostChanges::instance().take(m_env.writer->file().path());
    if (!lost.isEmpty())
        setError(lost.join(u'\n'));
}

// A record already absent counts as deleted and returns true with no write. The delete edit has no
// stored text and is made from the standing record.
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

// Adds pass no madeFrom, so trackAdds counts them as adds.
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
    // `done` is the JSON literal false, not a quoted string.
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
    // The phone goes in as given, without trimming, and may be empty.
    QString record = VaultRecordText::built({{QLatin1StringView("id"), JsonText::quote(id)},
                                             {QLatin1StringView("name"), JsonText::quote(*trimmed)},
                                             {QLatin1StringView("phone"), JsonText::quote(phone)}});
    const bool kept =
        co_await putRecord(VaultCollection::contacts, id, std::move(record), std::nullopt);
    co_return kept;
}

QCoro::Task<bool> VaultStore::updateNoteAsync(QString id, QString text, EditBase base)
{
    if (!mayChange())
        co_return false;
    // A note never seen is not made up; one put back after it was deleted keeps the members
    // of its last version.
    if (base.last.view().isEmpty()) {
        setError(changedInAnotherCopy.sentence);
        co_return false;
    }
    std::optional<OpenedRecord> last = openRecord(base.last);
    if (!last)
        co_return false;
    // Only the text member is replaced; every other member of the last version stays. The base is
    // base.stood, which is empty when the record was gone.
    JsonText::set(last->members, QStringLiteral("text"), JsonText::quote(text));
    const bool kept =
        co_await putRecord(VaultCollection::notes, id, JsonText::objectText(last->members),
                           madeFromRecord(std::move(base.stood)));
    co_return kept;
}

QCoro::Task<bool> VaultStore::togglePromiseAsync(QString id)
{
    if (!mayChange())
        co_return false;
    const StoredText* standing = m_records.find(VaultCollection::promises, id);
    if (!standing) {
        setError(changedInAnotherCopy.sentence);
        co_return false;
    }
    // Copied, so the edit's base stays the record as it stood when it was read.
    const StoredText stood = *standing;
    std::optional<OpenedRecord> record = openRecord(stood);
    if (!record)
        co_return false;
    const bool done = VaultRecordReaders::decodePromise(utf8Of(record->text), id)->done;
    // Flips the flag; the value is written as a JSON literal.
    JsonText::set(record->members, QStringLiteral("done"),
                  done ? QStringLiteral("false") : QStringLiteral("true"));
    const bool kept =
        co_await putRecord(VaultCollection::promises, id, JsonText::objectText(record->members),
                           madeFromRecord(stood));
    co_return kept;
}

} // namespace ringlore
