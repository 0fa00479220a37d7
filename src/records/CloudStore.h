#pragma once

#include "account/PlainValue.h"
#include "calls/RawCallRow.h"
#include "records/CloudCommitment.h"
#include "records/CloudInteraction.h"
#include "records/CloudLists.h"
#include "records/CloudPerson.h"

#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QThreadPool>
#include <QUrl>
#include <array>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>
#include <stdexcept>
#include <vector>

namespace ringlore {

class AuthClient;
class FirestoreClient;

// An edit found its document gone: deleted on another device since the store listed it.
// Carries the text the user is shown.
class DeletedElsewhereError : public std::runtime_error {
public:
    explicit DeletedElsewhereError(const QString& text) : std::runtime_error(text.toStdString()) {}
};

// The main window's copy of the signed-in account's people, notes/calls and follow-ups.
// Lists change only by a full reload; every successful edit awaits one. Lives on the main
// thread: its fields are read and written there only. A reload reads the listed pages,
// orders the lists and frees the ones it replaces on worker threads, so that a large account
// leaves the main thread free; the main thread swaps the finished lists in.
//
// The work runs on two worker threads, and a reload makes its records on the one the shown
// lists were not made on. glibc's malloc gives each thread a heap (arena) of its own, so the
// records of one reload share no memory page with those of the next: freeing the replaced lists
// leaves their pages whole, and malloc_trim hands them back to the system. On threads both used,
// the old and the new records would fill each other's gaps page by page, and the resident memory
// would grow with every reload of a large account.
// Each published field has a change signal that fires on every assignment.
class CloudStore : public QObject {
    Q_OBJECT

public:
    // What the store reaches outside itself; tests inject a client of the fake backend, a
    // fixed clock and worker threads they hold.
    struct Environment {
        std::unique_ptr<FirestoreClient> client;
        std::function<QDateTime()> now = [] { return QDateTime::currentDateTimeUtc(); };
        // The two worker threads, each a pool of one.
        std::array<QThreadPool*, 2> workers = sharedWorkers();
    };

    // The two worker threads every store has unless told otherwise: each thread never ends,
    // so that its heap stays its own, and they live as long as the application, so that a
    // reload still running when its store goes away ends normally.
    static std::array<QThreadPool*, 2> sharedWorkers();

    // A store whose client talks to the Firestore at firestoreBase with the given account's
    // tokens.
    CloudStore(AuthClient& auth, const QUrl& firestoreBase, QObject* parent = nullptr);
    CloudStore(AuthClient& auth, Environment env, QObject* parent = nullptr);
    ~CloudStore() override;

    // Published fields.
    const std::vector<CloudPerson>& people() const { return m_lists.people; }
    const std::vector<CloudInteraction>& interactions() const { return m_lists.interactions; }
    const std::vector<CloudCommitment>& commitments() const { return m_lists.commitments; }
    bool loading() const { return m_loading; }
    std::optional<QString> error() const { return m_error; }
    std::optional<QDateTime> loadedAt() const { return m_loadedAt; }

    // Lists the three collections concurrently and publishes them together; failures go to
    // error(). Asked for while one runs, it returns at once and the running one goes round
    // once more when it ends. Never throws.
    QCoro::Task<void> reload();

    // Lookups over the published lists; each result is built afresh.
    QString personName(const QString& personId) const;
    std::optional<CloudPerson> personWithId(const QString& id) const;
    QHash<QString, CloudPerson> peopleById() const; // the first person of a repeated id wins
    std::optional<CloudInteraction> interactionForCall(const RawCallRow& row) const;
    std::vector<CloudInteraction> interactionsForPerson(const QString& personId) const;
    std::vector<CloudCommitment> openCommitmentsForPerson(const QString& personId) const;

    // Stored date texts.
    static std::optional<QDateTime> parseDate(const std::optional<QString>& text);
    static QString formatDate(const std::optional<QString>& text);
    static QString relativeTime(const std::optional<QString>& text);

    // Edits: each writes one document, then awaits reload(). A failed write throws the
    // client's error unchanged and leaves the store as it was. An edit of a document
    // deleted meanwhile writes nothing, awaits reload() and throws DeletedElsewhereError.
    QCoro::Task<void> addNote(QString personId, QString summary, QString sourceNote,
                              QString channel);
    QCoro::Task<void> addFollowUp(QString personId, QString title, std::optional<QDateTime> dueAt,
                                  QString direction);
    QCoro::Task<void> setCommitmentDone(CloudCommitment commitment, bool done);
    QCoro::Task<void> saveCall(RawCallRow row, QString personId, QString summary);

    // The text a failed reload or edit shows the user.
    static QString describe(const std::exception_ptr& error);

signals:
    void peopleChanged();
    void interactionsChanged();
    void commitmentsChanged();
    void loadingChanged();
    void errorChanged();
    void loadedAtChanged();

private:
    QCoro::Task<void> reloadOnce();
    void accountChanged();
    // Swaps in the lists in the order people, interactions, commitments, each with its
    // signal; the replaced ones are freed on the worker thread that made them.
    void setLists(CloudLists lists);
    void setLoading(bool loading);
    void setError(std::optional<QString> error);
    void setLoadedAt(std::optional<QDateTime> loadedAt);
    std::optional<QString> currentUserId() const;
    qsizetype callInteractionIndex(const RawCallRow& row) const;
    std::vector<PlainValue::Map> storedLinksAt(qsizetype index) const;
    // Writes a whole document.
    QCoro::Task<void> write(QString collection, QString id, PlainValue::Map fields);
    // Changes the masked fields of an existing document; goneText tells of its deletion.
    QCoro::Task<void> updateExisting(QString collection, QString id, PlainValue::Map fields,
                                     QStringList mask, QString goneText);

    AuthClient& m_auth;
    Environment m_env;
    // The published lists, with the "links" of each interaction as listed so that a rewrite
    // keeps their values' kinds.
    CloudLists m_lists;
    int m_listsWorker = 1; // the worker m_lists were made on; the first reload takes the other
    bool m_loading = false;
    std::optional<QString> m_error;
    std::optional<QDateTime> m_loadedAt;
    bool m_reloadAgain = false;
    std::optional<QString> m_userId; // the account the lists belong to
};

} // namespace ringlore
