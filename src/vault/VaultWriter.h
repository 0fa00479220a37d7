#pragma once

#include "vault/VaultFile.h"
#include "vault/VaultKeyring.h"
#include "vault/VaultRecordMap.h"

#include <QFuture>
#include <atomic>
#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <variant>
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
// was made from, so that nothing another program wrote is written over. The changes queued
// when a turn starts are written together, in one write, each checked and reported on its own.
// Just before the new file takes the old one's place the writer checks once more that the old
// one is still the one it knows, and otherwise catches up and writes again.
//
// Each store session is an author: a result carries the file's records whenever they may differ
// from what its author last heard of them (another program or another session wrote since).
//
// Nothing its work throws leaves the writer's thread: the turn ends as a failure, and the
// writer forgets what it knew of the file, which it reads again next time.
class VaultWriter : public std::enable_shared_from_this<VaultWriter> {
public:
    using Edits = std::vector<VaultRecordMap::Edit>;
    using Wait = std::chrono::milliseconds;

    enum class Status {
        written,     // the file holds the change, on the disk
        unconfirmed, // the file holds it, but the disk did not confirm it: a power cut may undo it
        failed,      // not written: the file holds what it held
        notPrivate,  // not written: the folder the file is written in is not the user's own, or
                     // others may open it
        busy,        // another program held the file's lock all the while the change could wait
        unreadable,  // another program changed the file, which could not be read again or now
                     // holds another vault
        tooLarge,    // another program put a file larger than memory in its place
        notRegular,  // another program put what is not a regular file (a named pipe, say) there
        unconverted, // another program wrote notes in the old format there, which only a holder
                     // of the key can convert: nothing is written until one adopts them
        exists,      // no vault was made: a vault file exists
        abandoned,   // the program quit without writing it
    };
    static bool holds(Status status)
    {
        return status == Status::written || status == Status::unconfirmed;
    }

    struct Result {
        Status status = Status::failed;
        std::vector<bool> applied; // by edit: it was applied and is in the file
        // The file's records afterwards, when they may differ from its author's.
        std::shared_ptr<const VaultRecordMap> records;

        // Every edit is in the file.
        bool kept() const;
    };

    // The file as a session read it.
    struct Known {
        std::optional<VaultFile::Version> version; // nothing: not known
        VaultKeyring keyring;
        VaultRecordMap records;
        // A file in the old format, copied beside the vault before a write replaces it; gone
        // once copied.
        std::optional<QByteArray> legacyFile;
    };

    // What a writer is doing.
    enum class Activity { idle, waitingForLock, reading, writing };
    // What the writers of this program still have to do, for a program about to quit.
    struct Progress {
        int changes = 0;          // changes given that are not written yet
        bool working = false;     // something is still to do or under way
        bool anotherCopy = false; // a writer waits for another program holding its file
    };

    // The writer of the file at path, shared by everyone in this program who writes it.
    static std::shared_ptr<VaultWriter> forFile(const QString& path);
    static Progress progress();
    // From now on a change to a file being written waits for another program's lock for as
    // long as it takes, until abandonAll: the program is quitting, and the user says when to
    // give up.
    static void waitWithoutBound();
    // Gives up every change not yet started and ends every wait for a lock: the program quits
    // without them. A write under way goes on to its end.
    static void abandonAll();
    // Waits up to `bound` (nothing: for as long as it takes) for what every writer was given
    // to end; false when some still runs.
    static bool finishAll(std::optional<Wait> bound);

    // A writer of its own: forFile shares one; a test gives a store another to stand for
    // another program writing the same file.
    explicit VaultWriter(QString path);

    const VaultFile& file() const { return m_file; }
    Activity activity() const { return m_activity; }

    // The whole file, read after everything given before has been written.
    QFuture<VaultFile::Read> read();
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
    struct Change;
    using Batch = std::vector<std::shared_ptr<Change>>;
    // A change, written together with the changes queued right after it; or another job, told
    // whether to give up.
    using Turn = std::variant<std::shared_ptr<Change>, std::function<void(bool abandoned)>>;
    // What each edit of a batch replaced, by change; nothing for an edit not applied.
    using Replacements = std::vector<std::vector<std::optional<VaultRecordMap::Replaced>>>;

    template <typename T> QFuture<T> inTurn(std::function<T()> work, T whenAbandoned, T whenFailed);
    // Runs a turn's work; what it throws is logged and what is known of the file forgotten (it
    // is read again next time). False when it threw.
    template <typename Work> bool survived(Work work);
    void enqueue(Turn turn);
    void drain();
    // The next turn: the next change with those queued right after it, or the next job.
    std::variant<Batch, std::function<void(bool)>> nextTurn();
    // Moves the changes queued next, of the batch's keyring, into the batch; under m_mutex.
    void joinQueued(Batch& batch);

    // Run in turn, on the writer's thread.
    void changeNow(Batch batch);
    // Writes the batch, with the changes that joined it while the lock was waited for.
    // `caughtUp`: the file was known as it stands when the turn ended, so that its records may
    // be told.
    Status applyAndWrite(const VaultKeyring& keyring, Wait wait, Batch& batch,
                         Replacements& replaced, bool& caughtUp);
    Result adoptNow(quint64 author, Known known, bool unsaved, Wait wait);
    Result createNow(quint64 author, const VaultKeyring& keyring, Wait wait);
    void discardNow(quint64 author, Wait wait);
    FileLock lock(Wait wait);
    // The lock, or why there is none.
    std::optional<Status> refusal(const FileLock& lock) const;
    // Makes what is known the file as it stands, reading it again when another program wrote
    // it; why not, when it could not be read or holds another vault than the keyring's.
    std::optional<Status> catchUp(const VaultKeyring& keyring);
    std::optional<Status> readAgain();
    // Gives the result the records when its author may not have heard of them (made once for
    // all the results of a turn), and takes the author for one who has.
    void tell(Result& result, quint64 author, std::shared_ptr<const VaultRecordMap>& records);
    // Writes what is known, unless the file changed since it was known: refused.
    AtomicFile::Outcome writeKnown();
    // After a failure it cannot account for: what is known goes, to be read again.
    void forget();

    VaultFile m_file;

    std::mutex m_mutex;
    std::deque<Turn> m_turns;
    bool m_draining = false;
    std::stop_source m_abandon;
    std::atomic<bool> m_unbounded{false}; // lock waits have no bound
    std::atomic<int> m_changes{0};        // changes given, not yet reported
    std::atomic<Activity> m_activity{Activity::idle};

    // Touched only in turn.
    std::optional<Known> m_known;
    bool m_unsaved = false;         // the file lacks some of what is known
    bool m_unconverted = false;     // the file holds entries of the old format, not converted
    std::optional<quint64> m_heard; // the author whose records are what is known
};

} // namespace ringlore
