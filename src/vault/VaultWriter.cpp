/*
 * Serializes every read and write of one vault file through one writer per path, run on a shared
 * thread pool. Each request becomes a turn in m_turns. drain runs the turns one at a time, and
 * joins consecutive changes with the same keyring into one write. A write takes the folder lock,
 * reads the file again when its version differs from m_known, applies the batch to m_known and
 * replaces the file, trying again when another program replaced it meanwhile. Answers go back
 * through QPromises, and a session that did not write last is told the full records.
 */
#include "vault/VaultWriter.h"

#include "vault/VaultAuthError.h"
#include "vault/VaultFileFormat.h"
#include "vault/VaultLog.h"

#include <QFileInfo>
#include <QPromise>
#include <QThreadPool>
#include <algorithm>
#include <cerrno>
#include <map>

namespace ringlore {

namespace {

// Times a change reads the file again because it changed while the writer looked at it.
constexpr int catchUpRounds = 3;

// The writers' threads; never destroyed, so that a write still running when the program ends
// does not hold up its end.
QThreadPool& writerThreads()
{
    // Shared by every writer. Each writer drains in one task at a time, so at most eight files are
    // worked on at once.
    static QThreadPool* const pool = [] {
        auto* threads = new QThreadPool;
        threads->setMaxThreadCount(8);
        return threads;
    }();
    return *pool;
}

// Maps absolute paths to weak pointers, so a writer lives only while someone or its drain holds
// it. The static functions reach the live ones through all().
struct Registry {
    std::mutex mutex;
    std::map<QString, std::weak_ptr<VaultWriter>> writers;

    std::vector<std::shared_ptr<VaultWriter>> all()
    {
        const std::lock_guard guard(mutex);
        std::vector<std::shared_ptr<VaultWriter>> live;
        for (const auto& [path, writer] : writers)
            if (std::shared_ptr<VaultWriter> held = writer.lock())
                live.push_back(std::move(held));
        return live;
    }
};

Registry& registry()
{
    // Never destroyed, like the pool.
    static Registry* const writers = new Registry;
    return *writers;
}

// The stored texts of `fresh`, each the one `known` holds when its bytes are the same: the
// records nobody changed stay shared with those their readers opened already, and the file
// just read is let go once the changed ones are copied out of it.
VaultRecordMap sharingUnchanged(VaultRecordMap fresh, const VaultRecordMap* known)
{
    // Each record is replaced where it stands: no record comes or goes.
    for (const auto& [name, collection] : fresh.collections()) {
        for (const auto& [id, stored] : collection) {
            const StoredText* before = known ? known->find(name, id) : nullptr;
            // Changed bytes are copied into a QByteArray of their own, so that nothing still
            // points into the buffer just read.
            fresh.put(name, id,
                      before && *before == stored
                          ? *before
                          : StoredText(QByteArray(stored.view().data(), stored.view().size())));
        }
    }
    return fresh;
}

// A missing, unreadable or damaged file all become unreadable.
VaultWriter::Status statusOf(VaultFile::Problem problem)
{
    switch (problem) {
    case VaultFile::Problem::tooLarge:
        return VaultWriter::Status::tooLarge;
    case VaultFile::Problem::notRegular:
        return VaultWriter::Status::notRegular;
    case VaultFile::Problem::missing:
    case VaultFile::Problem::unreadable:
    case VaultFile::Problem::damaged:
        break;
    }
    return VaultWriter::Status::unreadable;
}

void logFailedTurn(const char* what)
{
    qCWarning(lcVault, "A turn of the vault file's writer failed: %s", what);
}

} // namespace

// A queued change. author is the session compared with m_heard, and changeNow finishes the
// promise.
struct VaultWriter::Change {
    quint64 author;
    VaultKeyring keyring;
    Edits edits;
    Wait wait;
    QPromise<Result> promise;
};

// For example, written with applied {true, false} is not kept, while written with an empty applied
// is kept.
bool VaultWriter::Result::kept() const
{
    return holds(status) && std::all_of(applied.begin(), applied.end(), [](bool a) { return a; });
}

// The absolute path makes two spellings of one file share a writer. Expired entries are pruned on
// each call.
std::shared_ptr<VaultWriter> VaultWriter::forFile(const QString& path)
{
    Registry& writers = registry();
    const std::lock_guard guard(writers.mutex);
    std::erase_if(writers.writers, [](const auto& entry) { return entry.second.expired(); });
    std::weak_ptr<VaultWriter>& entry = writers.writers[QFileInfo(path).absoluteFilePath()];
    std::shared_ptr<VaultWriter> writer = entry.lock();
    if (!writer) {
        writer = std::make_shared<VaultWriter>(path);
        entry = writer;
    }
    return writer;
}

// Sums the changes not yet answered; it is working if any writer drains, and anotherCopy if any
// waits for the lock.
VaultWriter::Progress VaultWriter::progress()
{
    Progress progress;
    for (const std::shared_ptr<VaultWriter>& writer : registry().all()) {
        progress.changes += writer->m_changes;
        const std::lock_guard guard(writer->m_mutex);
        progress.working = progress.working || writer->m_draining;
        progress.anotherCopy =
            progress.anotherCopy || writer->m_activity == Activity::waitingForLock;
    }
    return progress;
}

// Makes lock() keep trying after EWOULDBLOCK instead of answering busy.
void VaultWriter::waitWithoutBound()
{
    for (const std::shared_ptr<VaultWriter>& writer : registry().all())
        writer->m_unbounded = true;
}

// Queued jobs then run with `abandoned` set, changeNow skips writing, and lock waits end through
// the stop token.
void VaultWriter::abandonAll()
{
    for (const std::shared_ptr<VaultWriter>& writer : registry().all())
        writer->m_abandon.request_stop();
}

bool VaultWriter::finishAll(std::optional<Wait> bound)
{
    // Waits for the shared pool; waitForDone takes the bound's count as milliseconds, and -1 means
    // no bound.
    return writerThreads().waitForDone(bound ? int(bound->count()) : -1);
}

VaultWriter::VaultWriter(QString path) : m_file(std::move(path)) {}

// Wraps the work as a job turn whose promise starts before it is queued. An abandoned turn answers
// whenAbandoned, and a turn that throws answers whenFailed.
template <typename T>
QFuture<T> VaultWriter::inTurn(std::function<T()> work, T whenAbandoned, T whenFailed)
{
    auto promise = std::make_shared<QPromise<T>>();
    QFuture<T> future = promise->future();
    promise->start();
    enqueue([this, promise, work = std::move(work), whenAbandoned = std::move(whenAbandoned),
             whenFailed = std::move(whenFailed)](bool abandoned) {
        std::optional<T> result;
        if (abandoned)
            result = whenAbandoned;
        else if (!survived([&] { result = work(); }))
            result = whenFailed;
        promise->addResult(std::move(*result));
        promise->finish();
    });
    return future;
}

// Any exception clears the known state through forget, so the next turn reads the file again
// instead of trusting a half-applied state.
template <typename Work> bool VaultWriter::survived(Work work)
{
    try {
        work();
        return true;
    } catch (const std::exception& e) {
        logFailedTurn(e.what());
    } catch (...) {
        logFailedTurn("an exception of no known type");
    }
    forget();
    return false;
}

// Only one drain runs for each writer. The task holds shared_from_this, so the writer outlives its
// registry entry until the queue is empty.
void VaultWriter::enqueue(Turn turn)
{
    const std::lock_guard guard(m_mutex);
    m_turns.push_back(std::move(turn));
    if (!m_draining) {
        m_draining = true;
        // The writer lives while it has something to write.
        writerThreads().start([self = shared_from_this()] { self->drain(); });
    }
}

// Called with m_mutex held. A job runs alone; a change starts a batch that the changes after it
// may join.
std::variant<VaultWriter::Batch, std::function<void(bool)>> VaultWriter::nextTurn()
{
    Turn first = std::move(m_turns.front());
    m_turns.pop_front();
    if (auto* job = std::get_if<std::function<void(bool)>>(&first))
        return std::move(*job);
    Batch batch{std::get<std::shared_ptr<Change>>(std::move(first))};
    joinQueued(batch);
    return batch;
}

// Stops at the first job or at a change with another keyring, so no turn runs before one queued
// earlier. For example, the queue [C(k1), C(k1), job, C(k1)] gives a batch of two.
void VaultWriter::joinQueued(Batch& batch)
{
    while (!batch.empty() && !m_turns.empty()) {
        auto* next = std::get_if<std::shared_ptr<Change>>(&m_turns.front());
        if (!next || !((*next)->keyring == batch.front()->keyring))
            return;
        batch.push_back(std::move(*next));
        m_turns.pop_front();
    }
}

void VaultWriter::drain()
{
    for (;;) {
        std::variant<Batch, std::function<void(bool)>> turn;
        {
            const std::lock_guard guard(m_mutex);
            if (m_turns.empty()) {
                // Cleared under the same lock as the empty check, so enqueue either finds a drain
                // that will take its turn or starts a new one.
                m_draining = false;
                return;
            }
            turn = nextTurn();
        }
        try {
            if (Batch* batch = std::get_if<Batch>(&turn))
                changeNow(std::move(*batch));
            else
                std::get<std::function<void(bool)>>(turn)(m_abandon.stop_requested());
        } catch (...) {
            // Only the report of a turn can get here; the promise given up reports a cancel.
            logFailedTurn("its result could not be reported");
        }
        // Reset after each turn, whatever the turn left it as.
        m_activity = Activity::idle;
    }
}

QFuture<VaultFile::Read> VaultWriter::read()
{
    // A read gives unreadable both when abandoned and when it throws.
    return inTurn<VaultFile::Read>([this] { return m_file.read(); }, VaultFile::Problem::unreadable,
                                   VaultFile::Problem::unreadable);
}

QFuture<VaultWriter::Result> VaultWriter::adopt(quint64 author, Known known, bool unsaved,
                                                Wait lockWait)
{
    // Put behind a shared_ptr so that the std::function holding the work copies only a pointer.
    auto shared = std::make_shared<Known>(std::move(known));
    return inTurn<Result>(
        [this, author, shared, unsaved, lockWait] {
            return adoptNow(author, std::move(*shared), unsaved, lockWait);
        },
        Result{Status::abandoned, {}, nullptr}, Result{Status::failed, {}, nullptr});
}

QFuture<VaultWriter::Result> VaultWriter::create(quint64 author, VaultKeyring keyring,
                                                 Wait lockWait)
{
    return inTurn<Result>([this, author, keyring = std::move(keyring),
                           lockWait] { return createNow(author, keyring, lockWait); },
                          Result{Status::abandoned, {}, nullptr},
                          Result{Status::failed, {}, nullptr});
}

void VaultWriter::discard(quint64 author, Wait lockWait)
{
    // Its result is dropped: no caller hears how the discard went.
    inTurn<bool>(
        [this, author, lockWait] {
            discardNow(author, lockWait);
            return true;
        },
        false, false);
}

// Queued directly rather than through inTurn, so that it can join a batch. m_changes counts it
// until changeNow answers.
QFuture<VaultWriter::Result> VaultWriter::change(quint64 author, VaultKeyring keyring, Edits edits,
                                                 Wait lockWait)
{
    auto change = std::make_shared<Change>(
        Change{author, std::move(keyring), std::move(edits), lockWait, QPromise<Result>()});
    QFuture<Result> future = change->promise.future();
    change->promise.start();
    ++m_changes;
    enqueue(std::move(change));
    return future;
}

// The status stays abandoned when a stop was requested, and becomes failed when applyAndWrite
// throws. Each change's applied flags come from its own replacements only when the status holds,
// and one told copy of the records is shared across the batch.
void VaultWriter::changeNow(Batch batch)
{
    Replacements replaced(batch.size());
    Status status = Status::abandoned;
    bool caughtUp = false;
    if (!m_abandon.stop_requested()) {
        status = Status::failed;
        survived([&] {
            status = applyAndWrite(batch.front()->keyring, batch.front()->wait, batch, replaced,
                                   caughtUp);
        });
    }
    std::shared_ptr<const VaultRecordMap> records;
    for (std::size_t i = 0; i < batch.size(); ++i) {
        Change& change = *batch[i];
        Result result{status, std::vector<bool>(change.edits.size(), false), nullptr};
        if (holds(status) && i < replaced.size())
            std::transform(replaced[i].begin(), replaced[i].end(), result.applied.begin(),
                           [](const auto& r) { return r.has_value(); });
        if (caughtUp)
            tell(result, change.author, records);
        change.promise.addResult(std::move(result));
        change.promise.finish();
        --m_changes;
    }
}

VaultWriter::Status VaultWriter::applyAndWrite(const VaultKeyring& keyring, Wait wait, Batch& batch,
                                               Replacements& replaced, bool& caughtUp)
{
    caughtUp = false;
    // The lock is held until the function returns, across every round.
    const FileLock held = lock(wait);
    if (const std::optional<Status> refused = refusal(held))
        return *refused;
    // What came while the lock was waited for goes in the same write.
    {
        const std::lock_guard guard(m_mutex);
        joinQueued(batch);
    }
    replaced.resize(batch.size());
    // Each round catches up, applies the batch and writes. When another program replaced the file
    // during the write, the edits are undone and the round runs again over what it wrote.
    for (int round = 0; round < catchUpRounds; ++round) {
        if (const std::optional<Status> behind = catchUp(keyring))
            return *behind;
        if (m_unconverted)
            return Status::unconverted;
        caughtUp = true;
        bool anyApplied = false;
        for (std::size_t i = 0; i < batch.size(); ++i) {
            replaced[i] = m_known->records.apply(batch[i]->edits);
            anyApplied = anyApplied || std::any_of(replaced[i].begin(), replaced[i].end(),
                                                   [](const auto& r) { return r.has_value(); });
        }
        // When nothing applied and nothing is unsaved, the file is left alone and the answer is
        // written, with each applied flag false.
        if (!anyApplied && !m_unsaved)
            return Status::written;
        const AtomicFile::Outcome outcome = writeKnown();
        if (outcome == AtomicFile::Outcome::written)
            return Status::written;
        if (outcome == AtomicFile::Outcome::unconfirmed)
            return Status::unconfirmed;
        // Undone in reverse order, because a later change may have replaced what an earlier one
        // put.
        for (std::size_t i = batch.size(); i-- > 0;) {
            m_known->records.undo(batch[i]->edits, std::move(replaced[i]));
            replaced[i].assign(batch[i]->edits.size(), std::nullopt);
        }
        if (outcome == AtomicFile::Outcome::failed)
            return Status::failed;
        qCWarning(lcVault,
                  "The vault file %s was replaced by another program while it was "
                  "written; the changes are made again over what that program wrote",
                  qUtf8Printable(m_file.path()));
        // So a change is not told records whose write was undone.
        caughtUp = false;
    }
    qCWarning(lcVault, "The vault file %s kept changing while it was written",
              qUtf8Printable(m_file.path()));
    return Status::unreadable;
}

// Only a session other than the last author is told the records, built once for the batch. That
// session then becomes m_heard.
void VaultWriter::tell(Result& result, quint64 author,
                       std::shared_ptr<const VaultRecordMap>& records)
{
    if (!m_known)
        return;
    if (m_heard != author) {
        if (!records)
            records = std::make_shared<const VaultRecordMap>(m_known->records);
        result.records = records;
    }
    m_heard = author;
}

VaultWriter::Result VaultWriter::adoptNow(quint64 author, Known known, bool unsaved, Wait wait)
{
    // Another session may have written the file since this one read it.
    const std::optional<std::optional<VaultFile::Version>> current = m_file.currentVersion();
    // True when this writer wrote a version since the store read its own and the disk still holds
    // it. The store's older Known is then not taken; for example, the store read A, the writer
    // wrote B, and the disk holds B.
    const bool knownIsNewer = m_known && m_known->version && known.version != m_known->version &&
                              current && *current == m_known->version;
    if (!knownIsNewer) {
        m_known = std::move(known);
        m_unsaved = unsaved;
        m_unconverted = false;
        m_heard = author;
    }
    Result result{Status::written, {}, nullptr};
    bool caughtUp = true;
    // Written only when unsaved, such as after a conversion, as an empty batch under m_known's
    // keyring.
    if (m_unsaved) {
        Batch none;
        Replacements nothing;
        result.status = applyAndWrite(m_known->keyring, wait, none, nothing, caughtUp);
    }
    std::shared_ptr<const VaultRecordMap> records;
    if (caughtUp)
        tell(result, author, records);
    return result;
}

VaultWriter::Result VaultWriter::createNow(quint64 author, const VaultKeyring& keyring, Wait wait)
{
    const FileLock held = lock(wait);
    if (const std::optional<Status> refused = refusal(held))
        return {*refused, {}, nullptr};
    const std::optional<std::optional<VaultFile::Version>> current = m_file.currentVersion();
    // Goes on only when the stat says for certain that no file is there.
    if (!current || *current) {
        qCWarning(lcVault, "No vault was made: %s",
                  current ? "a vault file exists" : "whether a vault file exists is not known");
        return {current ? Status::exists : Status::failed, {}, nullptr};
    }
    m_known = Known{std::nullopt, keyring, {}, std::nullopt};
    m_unsaved = false;
    m_unconverted = false;
    AtomicFile::Outcome outcome = writeKnown();
    if (outcome == AtomicFile::Outcome::unconfirmed) {
        // A file not confirmed is removed, so no half-made vault is left behind.
        m_file.remove();
        outcome = AtomicFile::Outcome::failed;
    }
    if (outcome != AtomicFile::Outcome::written) {
        qCWarning(lcVault, "No vault was made: its file could not be written");
        forget();
        return {
            outcome == AtomicFile::Outcome::refused ? Status::exists : Status::failed, {}, nullptr};
    }
    m_heard = author;
    return {Status::written, {}, nullptr};
}

// Removes the file only when this author wrote last and the version on disk is still the one
// known.
void VaultWriter::discardNow(quint64 author, Wait wait)
{
    const FileLock held = lock(wait);
    const std::optional<std::optional<VaultFile::Version>> current = m_file.currentVersion();
    if (refusal(held) || m_heard != author || !m_known || !m_known->version || !current ||
        *current != m_known->version)
        return;
    m_file.remove();
    forget();
}

FileLock VaultWriter::lock(Wait wait)
{
    m_activity = Activity::waitingForLock;
    FileLock held = m_file.lock({wait, m_abandon.get_token()});
    // Tries again only without a bound; a cancel through the stop token ends the loop.
    while (!held.isHeld() && held.error() == EWOULDBLOCK && m_unbounded)
        held = m_file.lock({wait, m_abandon.get_token()});
    return held;
}

std::optional<VaultWriter::Status> VaultWriter::refusal(const FileLock& lock) const
{
    if (!lock.isHeld()) {
        qCWarning(lcVault, "The vault file %s was not written: its folder could not be locked: %s",
                  qUtf8Printable(m_file.path()), qUtf8Printable(qt_error_string(lock.error())));
        // EWOULDBLOCK becomes busy, ECANCELED becomes abandoned, and any other error becomes
        // failed.
        switch (lock.error()) {
        case EWOULDBLOCK:
            return Status::busy;
        case ECANCELED:
            return Status::abandoned;
        default:
            return Status::failed;
        }
    }
    if (!lock.isPrivate()) {
        qCWarning(lcVault,
                  "The vault file %s was not written: the folder it is written in is not the "
                  "user's own or others may open it",
                  qUtf8Printable(m_file.path()));
        return Status::notPrivate;
    }
    return std::nullopt;
}

std::optional<VaultWriter::Status> VaultWriter::catchUp(const VaultKeyring& keyring)
{
    // When nothing is known, such as after forget, each round reads the file. The same version
    // under another keyring means another vault now holds the file.
    for (int round = 0; round < catchUpRounds; ++round) {
        const std::optional<std::optional<VaultFile::Version>> current = m_file.currentVersion();
        if (!current) {
            qCWarning(lcVault, "The vault file %s could not be examined: %s",
                      qUtf8Printable(m_file.path()), qUtf8Printable(qt_error_string(errno)));
            return Status::unreadable;
        }
        if (m_known && m_known->version && *current == m_known->version) {
            if (m_known->keyring == keyring)
                return std::nullopt;
            qCWarning(lcVault, "The vault file now holds another vault");
            return Status::unreadable;
        }
        qCWarning(lcVault,
                  "The vault file %s changed on disk since this program read it "
                  "(another copy of the program wrote it?); it is read again",
                  qUtf8Printable(m_file.path()));
        if (const std::optional<Status> problem = readAgain())
            return problem;
    }
    qCWarning(lcVault, "The vault file %s kept changing while it was read again",
              qUtf8Printable(m_file.path()));
    return Status::unreadable;
}

std::optional<VaultWriter::Status> VaultWriter::readAgain()
{
    m_activity = Activity::reading;
    // The old state is set aside so that a failed read leaves nothing known, while its bytes stay
    // shared with the fresh records.
    std::optional<Known> before = std::move(m_known);
    forget();
    std::variant<VaultFileFormat::Contents, VaultFile::Problem> read =
        VaultFileFormat::readFile(m_file);
    if (const VaultFile::Problem* problem = std::get_if<VaultFile::Problem>(&read))
        return statusOf(*problem);
    const VaultFileFormat::Contents& file = std::get<VaultFileFormat::Contents>(read);
    try {
        Known known{file.version, VaultFileFormat::readKeyring(file), {}, std::nullopt};
        known.records = sharingUnchanged(VaultFileFormat::readRecords(file),
                                         before ? &before->records : nullptr);
        // Its entries open only with the key: they wait for a store to convert them.
        if (VaultFileFormat::isLegacy(file)) {
            known.legacyFile = file.bytes;
            // Changes are answered unconverted until a store adopts the converted records.
            m_unconverted = true;
        }
        m_known = std::move(known);
        return std::nullopt;
    } catch (const VaultAuthError&) {
        // Logged where it was found.
    }
    return Status::unreadable;
}

AtomicFile::Outcome VaultWriter::writeKnown()
{
    m_activity = Activity::writing;
    // The legacy copy is kept before the first write. replace checks stillKnown, and the version
    // and m_unsaved change only when a file was written.
    m_file.removeLeftovers();
    if (m_known->legacyFile) {
        if (!m_file.keepLegacyCopy(*m_known->legacyFile))
            return AtomicFile::Outcome::failed;
        // Kept once: a write tried again after this one failed makes no second copy.
        m_known->legacyFile.reset();
    }
    // A file another program put in place meanwhile is not written over: a stat tells.
    const std::optional<std::optional<VaultFile::Version>> known(m_known->version);
    const auto stillKnown = [this, &known] { return m_file.currentVersion() == known; };
    std::optional<VaultFile::Version> written;
    const AtomicFile::Outcome outcome = m_file.replace(
        VaultFileFormat::fileText(m_known->keyring, m_known->records), stillKnown, written);
    if (written) {
        m_known->version = written;
        m_unsaved = false;
    }
    return outcome;
}

void VaultWriter::forget()
{
    // With nothing known, the next change's catchUp reads the file again.
    m_known.reset();
    m_heard.reset();
    m_unsaved = false;
    m_unconverted = false;
}

} // namespace ringlore
