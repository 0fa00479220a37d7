#include "vault/VaultStore.h"

#include "platform/FprintdPresence.h"
#include "platform/LibsecretStore.h"
#include "vault/VaultLog.h"
#include "vault/WorkerResult.h"

#include <QUuid>
#include <QtConcurrent/QtConcurrentRun>

namespace ringlore {

namespace {

const QString passphrasesDiffer = QStringLiteral("Passphrases do not match");
const QString couldNotCreate = QStringLiteral("Could not create vault");
const QString wrongPassphrase = QStringLiteral("Wrong passphrase");
const QString wrongRecoveryKey = QStringLiteral("Wrong recovery key");
const QString couldNotUnlock = QStringLiteral("Could not unlock");
const QString couldNotEnableTouchId = QStringLiteral("Could not enable Touch ID");

// Canonically equivalent texts are equal; nothing is trimmed or case-folded.
bool sameText(const QString& a, const QString& b)
{
    QString first = a.normalized(QString::NormalizationForm_D);
    QString second = b.normalized(QString::NormalizationForm_D);
    const bool same = first == second;
    cleanse(first);
    cleanse(second);
    return same;
}

QString newUuid()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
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
    : QObject(parent), m_file(fileLocation.value_or(VaultFile::defaultPath())), m_kdf(kdf),
      m_env(std::move(env)), m_keychain(*m_env.secrets, *m_env.presence)
{
    if (!m_env.newId)
        m_env.newId = newUuid;
    m_isSetup = m_file.exists();
    m_biometricEnabled = m_keychain.hasMasterKey();
}

VaultStore::~VaultStore()
{
    m_promptStop.request_stop();
    cleanse(m_lastRecoveryKey);
}

VaultStore::BusyScope::BusyScope(VaultStore* store) : m_store(store)
{
    store->setBusy(true);
}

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
    return {m_file, *m_env.crypto, m_env.newId, m_env.secrets, m_env.presence};
}

VaultBackupPayload VaultStore::payload() const
{
    return {*m_env.crypto, m_env.newId};
}

bool VaultStore::setupAllowed(const QString& passphrase, const QString& confirmation)
{
    if (!sameText(passphrase, confirmation)) {
        setError(passphrasesDiffer);
        return false;
    }
    // A vault that exists is never replaced: its records would be lost for good.
    if (m_file.exists()) {
        qCWarning(lcVault, "No vault was made: a vault file exists at %s",
                  qUtf8Printable(m_file.path()));
        setIsSetup(true);
        setError(couldNotCreate);
        return false;
    }
    return true;
}

QCoro::Task<void> VaultStore::setupAsync(QString passphrase, QString confirmation)
{
    // Secrets the task holds are cleansed as it lets go of them, in case it is their last
    // holder: the confirmation here, the passphrase where the worker drops it.
    const CleansedOnExit wipe(confirmation);
    if (m_busy || !setupAllowed(passphrase, confirmation))
        co_return;
    const BusyScope busy(this);
    const quint64 epoch = m_keysEpoch;
    std::shared_ptr<NewVaultKeys> made = co_await resultLater(
        QtConcurrent::run(&VaultSessionOpener::makeKeys, opener(), std::move(passphrase), m_kdf));
    VaultStore* store = busy.store();
    if (store && store->m_keysEpoch == epoch)
        store->finishSetup(std::move(made));
}

void VaultStore::finishSetup(std::shared_ptr<NewVaultKeys> made)
{
    // A vault may have appeared while the keys were made.
    if (m_file.exists()) {
        qCWarning(lcVault, "No vault was made: a vault file appeared at %s",
                  qUtf8Printable(m_file.path()));
        setIsSetup(true);
    }
    if (!made || m_file.exists()) {
        setError(couldNotCreate);
        return;
    }
    // The copy of an earlier vault's key goes before the new vault exists, so that no moment
    // has both; a new vault never inherits fingerprint unlock.
    m_keychain.deleteMasterKey();
    setBiometricEnabled(false);
    m_masterKey = std::move(made->masterKey);
    m_keyring = std::move(made->keyring);
    m_records = {};
    m_opened = {};
    m_legacyFile.reset();
    m_fileVersion.reset(); // no file: one that appeared meanwhile is not replaced
    ++m_keysEpoch;
    if (save() != VaultFile::Outcome::written) {
        qCWarning(lcVault, "No vault was made: its file could not be written");
        // Without its file the vault does not exist: nothing is kept of it, nor a file that
        // was written but may not survive a power cut, whose recovery key nobody saw.
        if (m_fileVersion)
            m_file.remove(*m_fileVersion);
        m_fileVersion.reset();
        m_keyring.reset();
        m_masterKey.reset();
        setError(couldNotCreate);
        return;
    }
    publishItems({});
    setIsSetup(true);
    setIsLocked(false);
    setLastRecoveryKey(std::move(made->recoveryKey));
}

void VaultStore::takeSession(VaultSession& session)
{
    setWarning(std::nullopt);
    m_masterKey = std::move(session.masterKey);
    m_keyring = std::move(session.keyring);
    m_records = std::move(session.records);
    m_opened = std::move(session.opened);
    m_legacyFile = std::move(session.legacyFile);
    m_fileVersion = session.fileVersion;
    ++m_keysEpoch;
    // Legacy entries that became records: a failed write leaves them in the file, and the
    // next unlock converts them again.
    if (session.converted && !VaultFile::holdsWrite(save()))
        qCWarning(lcVault, "The entries of the old format were read but not yet written as "
                           "records; the next unlock reads them again");
}

void VaultStore::finishUnlock(Secret secret, std::shared_ptr<VaultSession> session)
{
    if (!session) {
        setError(secret == Secret::Passphrase ? wrongPassphrase : wrongRecoveryKey);
        return;
    }
    takeSession(*session);
    publishItems(std::move(session->items));
    setIsLocked(false);
    setError(std::nullopt);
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
    const quint64 epoch = m_keysEpoch;
    std::shared_ptr<VaultSession> session = co_await resultLater(
        QtConcurrent::run(&VaultSessionOpener::openSession, opener(), secret, std::move(text)));
    VaultStore* store = busy.store();
    if (store && store->m_keysEpoch == epoch)
        store->finishUnlock(secret, std::move(session));
}

bool VaultStore::finishKeychainUnlock(VaultSessionOpener::KeychainUnlock result)
{
    if (!result.hadKey)
        return false;
    if (result.otherVault)
        setBiometricEnabled(false);
    if (!result.session) {
        lock();
        setError(couldNotUnlock);
        return false;
    }
    takeSession(*result.session);
    publishItems(std::move(result.session->items));
    setIsLocked(false);
    setBiometricEnabled(true);
    setError(std::nullopt);
    return true;
}

QCoro::Task<bool> VaultStore::unlockWithBiometricsAsync()
{
    if (!m_isLocked || m_busy)
        co_return false;
    const BusyScope busy(this);
    const quint64 epoch = m_keysEpoch;
    m_promptStop = std::stop_source();
    VaultSessionOpener::KeychainUnlock result = co_await resultLater(QtConcurrent::run(
        &VaultSessionOpener::openWithKeychain, opener(), m_promptStop.get_token()));
    VaultStore* store = busy.store();
    if (!store || store->m_keysEpoch != epoch)
        co_return false;
    co_return store->finishKeychainUnlock(std::move(result));
}

void VaultStore::enableBiometrics()
{
    if (!isUnlocked() || !m_keyring)
        return;
    if (m_keychain.saveMasterKey(*m_masterKey, VaultKeychain::vaultTag(*m_keyring)))
        setBiometricEnabled(true);
    else
        setError(couldNotEnableTouchId);
}

void VaultStore::disableBiometrics()
{
    m_keychain.deleteMasterKey();
    setBiometricEnabled(false);
}

void VaultStore::lock()
{
    m_promptStop.request_stop();
    m_masterKey.reset();
    m_keyring.reset();
    m_opened = {};
    m_records = {};
    m_legacyFile.reset();
    m_fileVersion.reset();
    ++m_keysEpoch;
    publishItems({});
    setIsLocked(true);
    setLastRecoveryKey(std::nullopt);
    setError(std::nullopt);
    setWarning(std::nullopt);
}

} // namespace ringlore
