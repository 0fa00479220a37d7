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
// after finishAll's bound does not hold up its end.
QThreadPool& writerThreads()
{
    static QThreadPool* const pool = [] {
        auto* threads = new QThreadPool;
        threads->setMaxThreadCount(8);
        return threads;
    }();
    return *pool;
}

struct Registry {
    std::mutex mutex;
    std::map<QString, std::weak_ptr<VaultWriter>> writers;
};

Registry& registry()
{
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
            fresh.put(name, id,
                      before && *before == stored
                          ? *before
                          : StoredText(QByteArray(stored.view().data(), stored.view().size())));
        }
    }
    return fresh;
}

} // namespace

bool VaultWriter::Result::kept() const
{
    return holds(status) && std::all_of(applied.begin(), applied.end(), [](bool a) { return a; });
}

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

bool VaultWriter::finishAll(Wait bound)
{
    return writerThreads().waitForDone(int(bound.count()));
}

VaultWriter::VaultWriter(QString path) : m_file(std::move(path)) {}

template <typename T> QFuture<T> VaultWriter::inTurn(std::function<T()> work)
{
    auto promise = std::make_shared<QPromise<T>>();
    QFuture<T> future = promise->future();
    promise->start();
    const std::lock_guard guard(m_mutex);
    m_turns.push_back([promise, work = std::move(work)] {
        promise->addResult(work());
        promise->finish();
    });
    if (!m_draining) {
        m_draining = true;
        // The writer lives while it has something to write.
        writerThreads().start([self = shared_from_this()] { self->drain(); });
    }
    return future;
}

void VaultWriter::drain()
{
    for (;;) {
        std::function<void()> turn;
        {
            const std::lock_guard guard(m_mutex);
            if (m_turns.empty()) {
                m_draining = false;
                return;
            }
            turn = std::move(m_turns.front());
            m_turns.pop_front();
        }
        turn();
    }
}

QFuture<std::optional<VaultFile::Contents>> VaultWriter::read()
{
    return inTurn<std::optional<VaultFile::Contents>>([this] { return m_file.read(); });
}

QFuture<VaultWriter::Result> VaultWriter::adopt(quint64 author, Known known, bool unsaved,
                                                Wait lockWait)
{
    auto shared = std::make_shared<Known>(std::move(known));
    return inTurn<Result>([this, author, shared, unsaved, lockWait] {
        return adoptNow(author, std::move(*shared), unsaved, lockWait);
    });
}

QFuture<VaultWriter::Result> VaultWriter::create(quint64 author, VaultKeyring keyring,
                                                 Wait lockWait)
{
    return inTurn<Result>([this, author, keyring = std::move(keyring), lockWait] {
        return createNow(author, keyring, lockWait);
    });
}

void VaultWriter::discard(quint64 author, Wait lockWait)
{
    inTurn<bool>([this, author, lockWait] {
        discardNow(author, lockWait);
        return true;
    });
}

QFuture<VaultWriter::Result> VaultWriter::change(quint64 author, VaultKeyring keyring, Edits edits,
                                                 Wait lockWait)
{
    return inTurn<Result>([this, author, keyring = std::move(keyring), edits = std::move(edits),
                           lockWait] { return changeNow(author, keyring, edits, lockWait); });
}

VaultWriter::Result VaultWriter::changeNow(quint64 author, const VaultKeyring& keyring,
                                           const Edits& edits, Wait wait)
{
    Result result;
    result.applied.assign(edits.size(), false);
    const FileLock lock = m_file.lock(wait);
    if (const std::optional<Status> refused = refusal(lock)) {
        result.status = *refused;
        return result;
    }
    if (!catchUp(keyring)) {
        result.status = Status::unreadable;
        return result;
    }
    const bool heard = m_heard == author;
    std::vector<std::optional<VaultRecordMap::Replaced>> replaced = m_known->records.apply(edits);
    const bool anyApplied =
        std::any_of(replaced.begin(), replaced.end(), [](const auto& r) { return r.has_value(); });
    result.status = anyApplied || m_unsaved ? writeKnown() : Status::written;
    if (holds(result.status))
        std::transform(replaced.begin(), replaced.end(), result.applied.begin(),
                       [](const auto& r) { return r.has_value(); });
    else
        m_known->records.undo(edits, std::move(replaced));
    if (!heard)
        result.records = m_known->records;
    m_heard = author;
    return result;
}

VaultWriter::Result VaultWriter::adoptNow(quint64 author, Known known, bool unsaved, Wait wait)
{
    // Another session may have written the file since this one read it.
    const std::optional<std::optional<VaultFile::Version>> current = m_file.currentVersion();
    const bool knownIsNewer = m_known && m_known->version && known.version != m_known->version &&
                              current && *current == m_known->version;
    if (!knownIsNewer) {
        m_known = std::move(known);
        m_unsaved = unsaved;
        m_heard = author;
    }
    if (m_unsaved)
        return changeNow(author, m_known->keyring, {}, wait);
    Result result{Status::written, {}, std::nullopt};
    if (knownIsNewer)
        result.records = m_known->records;
    m_heard = author;
    return result;
}

VaultWriter::Result VaultWriter::createNow(quint64 author, const VaultKeyring& keyring, Wait wait)
{
    const FileLock lock = m_file.lock(wait);
    if (const std::optional<Status> refused = refusal(lock))
        return {*refused, {}, std::nullopt};
    const std::optional<std::optional<VaultFile::Version>> current = m_file.currentVersion();
    if (!current || *current) {
        qCWarning(lcVault, "No vault was made: %s",
                  current ? "a vault file exists" : "whether a vault file exists is not known");
        return {current ? Status::exists : Status::failed, {}, std::nullopt};
    }
    m_known = Known{std::nullopt, keyring, {}, std::nullopt};
    m_unsaved = false;
    Status status = writeKnown();
    if (status == Status::unconfirmed) {
        m_file.remove();
        status = Status::failed;
    }
    if (status != Status::written) {
        qCWarning(lcVault, "No vault was made: its file could not be written");
        m_known.reset();
        m_heard.reset();
        return {Status::failed, {}, std::nullopt};
    }
    m_heard = author;
    return {status, {}, std::nullopt};
}

void VaultWriter::discardNow(quint64 author, Wait wait)
{
    const FileLock lock = m_file.lock(wait);
    const std::optional<std::optional<VaultFile::Version>> current = m_file.currentVersion();
    if (refusal(lock) || m_heard != author || !m_known || !m_known->version || !current ||
        *current != m_known->version)
        return;
    m_file.remove();
    m_known.reset();
    m_heard.reset();
}

std::optional<VaultWriter::Status> VaultWriter::refusal(const FileLock& lock) const
{
    if (!lock.isHeld()) {
        qCWarning(lcVault, "The vault file %s was not written: its folder could not be locked: %s",
                  qUtf8Printable(m_file.path()), qUtf8Printable(qt_error_string(lock.error())));
        return lock.error() == EWOULDBLOCK ? Status::busy : Status::failed;
    }
    if (!lock.isPrivate()) {
        qCWarning(lcVault,
                  "The vault file %s was not written: the folder it is written in is not the "
                  "user's own or others may open it",
                  qUtf8Printable(m_file.path()));
        return Status::failed;
    }
    return std::nullopt;
}

bool VaultWriter::catchUp(const VaultKeyring& keyring)
{
    for (int round = 0; round < catchUpRounds; ++round) {
        const std::optional<std::optional<VaultFile::Version>> current = m_file.currentVersion();
        if (!current) {
            qCWarning(lcVault, "The vault file %s could not be examined: %s",
                      qUtf8Printable(m_file.path()), qUtf8Printable(qt_error_string(errno)));
            return false;
        }
        if (m_known && m_known->version && *current == m_known->version) {
            if (m_known->keyring == keyring)
                return true;
            qCWarning(lcVault, "The vault file now holds another vault");
            return false;
        }
        qCWarning(lcVault,
                  "The vault file %s changed on disk since this program read it "
                  "(another copy of the program wrote it?); it is read again",
                  qUtf8Printable(m_file.path()));
        if (!readAgain())
            return false;
    }
    qCWarning(lcVault, "The vault file %s kept changing while it was read again",
              qUtf8Printable(m_file.path()));
    return false;
}

bool VaultWriter::readAgain()
{
    std::optional<Known> before = std::move(m_known);
    m_known.reset();
    m_heard.reset();
    m_unsaved = false;
    const std::optional<VaultFileFormat::Contents> file = VaultFileFormat::readFile(m_file);
    if (!file)
        return false;
    try {
        Known known{file->version, VaultFileFormat::readKeyring(*file), {}, std::nullopt};
        known.records = sharingUnchanged(VaultFileFormat::readRecords(*file),
                                         before ? &before->records : nullptr);
        if (VaultFileFormat::isLegacy(*file))
            known.legacyFile = file->bytes;
        m_known = std::move(known);
        return true;
    } catch (const VaultAuthError&) {
        // Logged where it was found.
    }
    return false;
}

VaultWriter::Status VaultWriter::writeKnown()
{
    if (m_known->legacyFile && !m_file.keepLegacyCopy(*m_known->legacyFile))
        return Status::failed;
    const AtomicFile::Outcome outcome =
        m_file.replace(VaultFileFormat::fileText(m_known->keyring, m_known->records));
    if (outcome == AtomicFile::Outcome::failed)
        return Status::failed;
    m_known->version = m_file.currentVersion().value_or(std::nullopt);
    m_known->legacyFile.reset();
    m_unsaved = false;
    return outcome == AtomicFile::Outcome::written ? Status::written : Status::unconfirmed;
}

} // namespace ringlore
