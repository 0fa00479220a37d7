#pragma once

#include "vault/VaultFile.h"
#include "vault/VaultKeyring.h"
#include "vault/VaultRecordMap.h"

#include <QFuture>
#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace ringlore {

// The one writer of a vault file in this program. Every write of the file goes through it and
// runs in the order it came, one at a time, on a thread of its own: the main thread never
// waits on a write. The stores of one file share it (forFile), and what it was given to write
// keeps it alive: a store may lock or go while its changes are written, since the writer needs
// only the sealed records and the keyring, never the key.
//
// It holds the file's records as it last read or wrote them. Each change is made against the
// file as it stands when it is written: under the folder's lock the writer checks that the file
// is still the one it knows and, when another program wrote it since, reads it again first. A
// new record then always applies; an edit applies only while its record is still the one it
// was made from, so that nothing another program wrote is written over.
//
// Each store session is an author: a result carries the file's records whenever they may differ
// from what its author last heard of them (another program or another session wrote since).
class VaultWriter : public std::enable_shared_from_this<VaultWriter> {
public:
    using Edits = std::vector<VaultRecordMap::Edit>;
    using Wait = std::chrono::milliseconds;

    enum class Status {
        written,     // the file holds the change, on the disk
        unconfirmed, // the file holds it, but the disk did not confirm it: a power cut may undo it
        failed,      // not written: the file holds what it held
        busy,        // another program held the file's lock all the while the change could wait
        unreadable,  // another program changed the file, which could not be read again or now
                     // holds another vault
        exists,      // no vault was made: a vault file exists
    };
    static bool holds(Status status)
    {
        return status == Status::written || status == Status::unconfirmed;
    }

    struct Result {
        Status status = Status::failed;
        std::vector<bool> applied; // by edit: it was applied and is in the file
        // The file's records afterwards, when they may differ from its author's.
        std::optional<VaultRecordMap> records;

        // Every edit is in the file.
        bool kept() const;
    };

    // The file as a session read it.
    struct Known {
        std::optional<VaultFile::Version> version; // nothing: not known
        VaultKeyring keyring;
        VaultRecordMap records;
        // A file in the old format, copied beside the vault before a write replaces it.
        std::optional<QByteArray> legacyFile;
    };

    // The writer of the file at path, shared by everyone in this program who writes it.
    static std::shared_ptr<VaultWriter> forFile(const QString& path);
    // Waits up to `bound` for what every writer was given to be written; false when some
    // still runs.
    static bool finishAll(Wait bound);

    // A writer of its own: forFile shares one; a test gives a store another to stand for
    // another program writing the same file.
    explicit VaultWriter(QString path);

    const VaultFile& file() const { return m_file; }

    // The whole file, read after everything given before has been written.
    QFuture<std::optional<VaultFile::Contents>> read();
    // Takes what the author's session read as the file. `unsaved`: its records hold what the
    // file does not yet (entries of the old format converted), which is written at once.
    QFuture<Result> adopt(quint64 author, Known known, bool unsaved, Wait lockWait);
    // A new vault's file with no records, written only where none exists. A file written but
    // not confirmed by the disk is removed again: nobody has seen the vault's recovery key.
    QFuture<Result> create(quint64 author, VaultKeyring keyring, Wait lockWait);
    // Removes the file the author created, while it is still that file: its vault was left
    // before anyone saw its recovery key.
    void discard(quint64 author, Wait lockWait);
    // Applies the edits to the file, waiting up to lockWait for another program's lock.
    QFuture<Result> change(quint64 author, VaultKeyring keyring, Edits edits, Wait lockWait);

private:
    template <typename T> QFuture<T> inTurn(std::function<T()> work);
    void drain();

    // Run in turn, on the writer's thread.
    Result changeNow(quint64 author, const VaultKeyring& keyring, const Edits& edits, Wait wait);
    Result adoptNow(quint64 author, Known known, bool unsaved, Wait wait);
    Result createNow(quint64 author, const VaultKeyring& keyring, Wait wait);
    void discardNow(quint64 author, Wait wait);
    // The lock, or why there is none: busy or failed.
    std::optional<Status> refusal(const FileLock& lock) const;
    // Makes what is known the file as it stands, reading it again when another program wrote
    // it; false when it could not be read, or holds another vault than the keyring's.
    bool catchUp(const VaultKeyring& keyring);
    bool readAgain();
    Status writeKnown();

    VaultFile m_file;

    std::mutex m_mutex;
    std::deque<std::function<void()>> m_turns;
    bool m_draining = false;

    // Touched only in turn.
    std::optional<Known> m_known;
    bool m_unsaved = false;         // the file lacks some of what is known
    std::optional<quint64> m_heard; // the author whose records are what is known
};

} // namespace ringlore
