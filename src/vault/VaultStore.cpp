/*
 * Keeps the vault's state for the user interface: whether it is set up or locked, its item lists,
 * error and warning texts, the recovery key to show, and biometric unlock. Setup and the three
 * unlocks run their heavy work on a copy of VaultSessionOpener in a worker thread. A BusyScope
 * keeps busy set meanwhile, and while busy is set no other such task starts. Each task notes
 * m_session before it waits and drops its result when the store is gone or the number has changed,
 * which lock, setup and every taken session cause. An opened session goes through takeSession,
 * which hands the writer what was read, before its items are published.
 */
#include "vault/VaultStore.h"

#include "platform/FprintdPresence.h"
#include "platform/LibsecretStore.h"
#include "platform/RunDetached.h"
#include "vault/LostChanges.h"
#include "vault/VaultLog.h"
#include "vault/WorkerResult.h"

#include <QUuid>
#include <QtConcurrent/QtConcurrentRun>
#include <atomic>

namespace ringlore {

namespace {

using Failure = VaultSessionOpener::Failure;

const QString passphrasesDiffer = QStringLiteral("Passphrases do not match");
const QString couldNotCreate = QStringLiteral("Could not create vault");
const QString couldNotUnlock = QStringLiteral("Could not unlock");
const QString couldNotEnableTouchId = QStringLiteral("Could not enable Touch ID");

// Why an unlock failed: the secret, or what is wrong with the file.
QString unlockFailure(Failure failure, const QString& wrongSecret)
{
    // Failure::failed breaks out to the generic text. The caller supplies the wrong-secret text,
    // so the keychain path can pass the generic one there too.
    switch (failure) {
    case Failure::wrongSecret:
        return wrongSecret;
    case Failure::missing:
        return QStringLiteral("The Private Space's file is missing, so it cannot be unlocked.");
    case Failure::unreadable:
        return QStringLiteral("The Private Space's file could not be read, so it cannot be "
                              "unlocked.");
    case Failure::notRegular:
        return QStringLiteral("The Private Space's file is not a regular file, so it cannot be "
                              "unlocked.");
    case Failure::tooLarge:
        return QStringLiteral("The Private Space's file is larger than this computer's memory, "
                              "so it cannot be unlocked.");
    case Failure::damaged:
        return QStringLiteral("The Private Space's file is damaged, so it cannot be unlocked.");
    case Failure::failed:
        break;
    }
    return couldNotUnlock;
}

// Canonically equivalent texts are equal; nothing is trimmed or case-folded.
bool sameText(const QString& a, const QString& b)
{
    // Both texts are decomposed before comparing, so an "é" typed as one code point equals "e"
    // followed by a combining accent. The normalized copies are cleansed because they hold
    // passphrases.
    QString first = a.normalized(QString::NormalizationForm_D);
    QString second = b.normalized(QString::NormalizationForm_D);
    const bool same = first == second;
    cleanse(first);
    cleanse(second);
    return same;
}

QString newUuid()
{
    // The default id generator: an upper-case UUID without braces.
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
}

// Sessions of every store of this program are told apart, as their writer may be shared.
quint64 newSession()
{
    // One counter for the whole process, rising by one on each call, so no two stores running at
    // once share a session number.
    static std::atomic<quint64> last{0};
    return ++last;
}

} // namespace

std::unique_ptr<VaultStore> VaultStore::makeDefault()
{
    Environment env;
    env.secrets = std::make_shared<LibsecretStore>();
    env.presence = std::make_shared<FprintdPresence>();
    return std::make_unique<VaultStore>(std::nullopt, VaultKdfParams{65536, 3, 4}, std::move(env));
}

VaultStore::VaultStore(std::optional<QString> fileLocation, VaultKdfParams kdf, Environment env,
                       QObject* parent)
    : QObject(parent), m_kdf(kdf), m_env(std::move(env)),
      m_keychain(*m_env.secrets, *m_env.presence), m_session(newSession())
{
    // Missing parts of the environment get defaults: UUID ids, and a writer for the given location
    // or the default path.
    if (!m_env.newId)
        m_env.newId = newUuid;
    if (!m_env.writer)
        m_env.writer = VaultWriter::forFile(fileLocation.value_or(VaultFile::defaultPath()));
    // Set up means a vault file exists when the store is made.
    m_isSetup = m_env.writer->file().exists();
    // Biometric unlock shows as enabled when the keychain reports a stored master key.
    m_biometricEnabled = m_keychain.hasMasterKey();
    // What an earlier session of this vault did not save shows while this one is open.
    connect(&LostChanges::instance(), &LostChanges::remembered, this, [this] {
        // Lost changes that are remembered later are shown only while the vault is unlocked.
        if (isUnlocked())
            showLost();
    });
}

VaultStore::~VaultStore()
{
    // Stops a fingerprint prompt that is still open, then drops the records and cleanses the shown
    // recovery key.
    m_promptStop.request_stop();
    dropRecords();
    cleanse(m_lastRecoveryKey);
}

VaultStore::BusyScope::BusyScope(VaultStore* store) : m_store(store)
{
    store->setBusy(true);
}

// busy is cleared only while m_store is set. Tasks read it back through store() after each wait
// and stop when that is null.
VaultStore::BusyScope::~BusyScope()
{
    if (m_store)
        m_store->setBusy(false);
}

void VaultStore::setIsLocked(bool locked)
{
    m_isLocked = locked;
    emit isLockedChanged();
}

void VaultStore::setIsSetup(bool setup)
{
    m_isSetup = setup;
    emit isSetupChanged();
}

void VaultStore::setLastRecoveryKey(std::optional<QString> key)
{
    // The old recovery key is cleansed before it is replaced, and also when it is replaced by
    // nothing.
    cleanse(m_lastRecoveryKey);
    m_lastRecoveryKey = std::move(key);
    emit lastRecoveryKeyChanged();
}

void VaultStore::setError(std::optional<QString> error)
{
    m_error = std::move(error);
    emit errorChanged();
}

void VaultStore::setWarning(std::optional<QString> warning)
{
    m_warning = std::move(warning);
    emit warningChanged();
}

void VaultStore::setBiometricEnabled(bool enabled)
{
    m_biometricEnabled = enabled;
    emit biometricEnabledChanged();
}

void VaultStore::setBusy(bool busy)
{
    m_busy = busy;
    emit busyChanged();
}

void VaultStore::publishItems(VaultItemLists items)
{
    // Each list emits its change signal right after it is moved in, so listeners never see a
    // signal for a list that was not yet replaced.
    m_contacts = std::move(items.contacts);
    emit contactsChanged();
    m_notes = std::move(items.notes);
    emit notesChanged();
    m_promises = std::move(items.promises);
    emit promisesChanged();
    m_drafts = std::move(items.drafts);
    emit draftsChanged();
    m_audios = std::move(items.audios);
    emit audiosChanged();
}

QString VaultStore::newId() const
{
    return m_env.newId();
}

VaultSessionOpener VaultStore::opener() const
{
    // Every task gets its own opener holding shared pointers and the crypto backend, which is also
    // the opener's random generator.
    return {m_env.writer, *m_env.crypto, m_env.newId, m_env.secrets, m_env.presence};
}

VaultBackupPayload VaultStore::payload() const
{
    return {*m_env.crypto, m_env.newId};
}

bool VaultStore::setupAllowed(const QString& passphrase, const QString& confirmation)
{
    // A mismatch is reported before the file is checked, and both texts are compared in normalized
    // form.
    if (!sameText(passphrase, confirmation)) {
        setError(passphrasesDiffer);
        return false;
    }
    return noVaultYet();
}

bool VaultStore::noVaultYet()
{
    // A vault that exists is never replaced: its records would be lost for good.
    if (!m_env.writer->file().exists())
        return true;
    qCWarning(lcVault, "No vault was made: a vault file exists at %s",
              qUtf8Printable(m_env.writer->file().path()));
    // The store shows the existing vault as set up, so the interface moves to unlocking it.
    setIsSetup(true);
    setError(couldNotCreate);
    return false;
}

QCoro::Task<void> VaultStore::setupAsync(QString passphrase, QString confirmation)
{
    // Secrets the task holds are cleansed as it lets go of them, in case it is their last
    // holder: the confirmation here, the passphrase where the worker drops it.
    const CleansedOnExit wipe(confirmation);
    // The confirmation is only compared. The passphrase moves to the worker below.
    if (m_busy || !setupAllowed(passphrase, confirmation))
        co_return;
    const BusyScope busy(this);
    const quint64 session = m_session;
    std::shared_ptr<NewVaultKeys> made = co_await resultLater(
        QtConcurrent::run(&VaultSessionOpener::makeKeys, opener(), std::move(passphrase), m_kdf));
    VaultStore* store = busy.store();
    // The store is gone, or it was locked or unlocked meanwhile: the made keys are dropped.
    if (!store || store->m_session != session)
        co_return;
    // A vault may have appeared while the keys were made.
    if (!store->noVaultYet())
        co_return;
    if (!made) {
        store->setError(couldNotCreate);
        co_return;
    }
    // The copy of an earlier vault's key goes before the new vault exists; a new vault never
    // inherits fingerprint unlock.
    store->m_keychain.deleteMasterKey();
    store->setBiometricEnabled(false);
    const std::shared_ptr<VaultWriter> writer = store->m_env.writer;
    const std::chrono::milliseconds lockWait = store->m_env.lockWait;
    // A fresh number authors the creation, and finishSetup makes it the store's session.
    const quint64 author = newSession();
    const VaultWriter::Result created =
        co_await resultLater(writer->create(author, made->keyring, lockWait));
    store = busy.store();
    if (store && store->m_session == session) {
        store->finishSetup(author, std::move(made), created.status);
    } else if (VaultWriter::holds(created.status)) {
        // Left before its recovery key was shown: the vault is not kept.
        writer->discard(author, lockWait);
    }
}

void VaultStore::finishSetup(quint64 session, std::shared_ptr<NewVaultKeys> made,
                             VaultWriter::Status created)
{
    // When the file already exists, the store still shows it as set up, and the error is reported
    // as well.
    if (created == VaultWriter::Status::exists)
        setIsSetup(true);
    if (created != VaultWriter::Status::written) {
        setError(couldNotCreate);
        return;
    }
    m_masterKey = std::move(made->masterKey);
    m_keyring = std::move(made->keyring);
    // Old records are dropped before the session number changes to the one that created the file.
    dropRecords();
    m_session = session;
    publishItems({});
    setIsSetup(true);
    setIsLocked(false);
    // The recovery key is set last, after the vault shows as unlocked.
    setLastRecoveryKey(std::move(made->recoveryKey));
}

void VaultStore::takeSession(VaultSession& session)
{
    setWarning(std::nullopt);
    m_masterKey = std::move(session.masterKey);
    m_keyring = std::move(session.keyring);
    dropRecords();
    // m_told keeps a copy of the records as read, and the writer is given it as the base it writes
    // from. m_records is the working set that later changes edit.
    m_told = session.records;
    m_records = std::move(session.records);
    m_opened = std::move(session.opened);
    // A new number makes every task started under the previous session drop its result.
    m_session = newSession();
    // The writer writes from what this session read; entries of the old format that became
    // records are written at once, or with the next change when that fails.
    auto adopted = std::make_shared<Pending>(Edits{}, true);
    m_pending.push_back(adopted);
    give(adopted,
         m_env.writer->adopt(
             m_session, {session.fileVersion, *m_keyring, m_told, std::move(session.legacyFile)},
             session.converted, m_env.lockWait));
}

void VaultStore::showUnlocked(VaultSession& session)
{
    // Order: take the session, publish its items, show the vault unlocked, clear the error, then
    // show changes lost in earlier sessions.
    takeSession(session);
    publishItems(std::move(session.items));
    setIsLocked(false);
    setError(std::nullopt);
    showLost();
}

void VaultStore::finishUnlock(Secret secret, VaultSessionOpener::Opened opened)
{
    // With no session, the failure picks the text, and the wrong-secret text depends on which
    // secret was typed.
    if (!opened.session) {
        setError(unlockFailure(opened.failure, secret == Secret::Passphrase
                                                   ? QStringLiteral("Wrong passphrase")
                                                   : QStringLiteral("Wrong recovery key")));
        return;
    }
    showUnlocked(*opened.session);
}

QCoro::Task<void> VaultStore::unlockAsync(QString passphrase)
{
    return unlockTask(Secret::Passphrase, std::move(passphrase));
}

QCoro::Task<void> VaultStore::unlockWithRecoveryKeyAsync(QString recoveryKey)
{
    return unlockTask(Secret::RecoveryKey, std::move(recoveryKey));
}

QCoro::Task<void> VaultStore::unlockTask(Secret secret, QString text)
{
    if (m_busy)
        co_return;
    const BusyScope busy(this);
    const quint64 current = m_session;
    VaultSessionOpener::Opened opened = co_await resultLater(
        QtConcurrent::run(&VaultSessionOpener::openSession, opener(), secret, std::move(text)));
    VaultStore* store = busy.store();
    // The result is applied only when no lock or other unlock changed the session while the worker
    // ran.
    if (store && store->m_session == current)
        store->finishUnlock(secret, std::move(opened));
}

bool VaultStore::finishKeychainUnlock(VaultSessionOpener::KeychainUnlock result)
{
    // No key was released, or the prompt was stopped, so nothing changes on screen and no error is
    // shown.
    if (!result.hadKey)
        return false;
    if (result.otherVault)
        setBiometricEnabled(false);
    if (!result.opened.session) {
        // Locking clears any state left before the error is shown.
        lock();
        setError(result.otherVault
                     ? QStringLiteral("The Touch ID key was made for another Private Space, so "
                                      "it was removed. Unlock with the passphrase.")
                     : unlockFailure(result.opened.failure, couldNotUnlock));
        return false;
    }
    // A successful unlock by the stored key confirms that biometric unlock works.
    setBiometricEnabled(true);
    showUnlocked(*result.opened.session);
    return true;
}

QCoro::Task<bool> VaultStore::unlockWithBiometricsAsync()
{
    // Runs only while the vault is locked and no other task is busy.
    if (!m_isLocked || m_busy)
        co_return false;
    const BusyScope busy(this);
    const quint64 session = m_session;
    // A fresh stop source, so a stop requested by an earlier lock does not end this prompt.
    m_promptStop = std::stop_source();
    VaultSessionOpener::KeychainUnlock result = co_await resultLater(QtConcurrent::run(
        &VaultSessionOpener::openWithKeychain, opener(), m_promptStop.get_token()));
    VaultStore* store = busy.store();
    if (!store || store->m_session != session)
        co_return false;
    co_return store->finishKeychainUnlock(std::move(result));
}

void VaultStore::enableBiometrics()
{
    // The keyring is needed for the tag that binds the saved key to this vault.
    if (!isUnlocked() || !m_keyring)
        return;
    if (m_keychain.saveMasterKey(*m_masterKey, VaultKeychain::vaultTag(*m_keyring)))
        setBiometricEnabled(true);
    else
        setError(couldNotEnableTouchId);
}

void VaultStore::disableBiometrics()
{
    // The stored key is deleted even when it is not shown as enabled.
    m_keychain.deleteMasterKey();
    setBiometricEnabled(false);
}

void VaultStore::lock()
{
    // An open fingerprint prompt ends, and its key goes unused.
    m_promptStop.request_stop();
    m_masterKey.reset();
    m_keyring.reset();
    // Changes still being written go on: the writer needs no key.
    dropRecords();
    // A new number makes running unlocks and setups drop their results.
    m_session = newSession();
    publishItems({});
    setIsLocked(true);
    setLastRecoveryKey(std::nullopt);
    setError(std::nullopt);
    setWarning(std::nullopt);
}

} // namespace ringlore
