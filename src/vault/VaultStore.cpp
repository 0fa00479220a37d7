#include "vault/VaultStore.h"

#include "platform/FprintdPresence.h"
#include "platform/LibsecretStore.h"
#include "vault/VaultAuthError.h"
#include "vault/WorkerResult.h"

#include <QJsonArray>
#include <QUuid>
#include <QtConcurrent/QtConcurrentRun>
#include <openssl/sha.h>

namespace ringlore {

namespace {

const QString passphrasesDiffer = QStringLiteral("Passphrases do not match");
const QString couldNotCreate = QStringLiteral("Could not create vault");
const QString wrongPassphrase = QStringLiteral("Wrong passphrase");
const QString wrongRecoveryKey = QStringLiteral("Wrong recovery key");
const QString couldNotUnlock = QStringLiteral("Could not unlock");
const QString couldNotEnableTouchId = QStringLiteral("Could not enable Touch ID");

// Names the vault a keychain copy belongs to: the SHA-256 of the keyring's two salts, which
// a new vault draws afresh and which are not secret.
QString vaultTag(const VaultKeyring& keyring)
{
    const QByteArray salts = keyring.passphraseSalt + keyring.recoverySalt;
    unsigned char digest[SHA256_DIGEST_LENGTH];
    SHA256(reinterpret_cast<const unsigned char*>(salts.constData()), std::size_t(salts.size()),
           digest);
    return QString::fromLatin1(
        QByteArray(reinterpret_cast<const char*>(digest), sizeof digest).toHex());
}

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

// Whether the key opens one of the file's sealed texts, or the file holds none to try.
bool opensAnySealedText(RecordCipher& cipher, const VaultCrypto& crypto,
                        const VaultRecordMap& records, const QJsonArray& entries, ByteView key)
{
    bool anyToTry = false;
    SecureBytes plaintext;
    for (const auto& [name, collection] : records.collections()) {
        for (const auto& [id, stored] : collection) {
            if (cipher.open(stored.view(), plaintext))
                return true;
            anyToTry = true;
        }
    }
    for (const QJsonValue entry : entries) {
        const QJsonValue sealed = entry.toObject().value(QLatin1StringView("sealed"));
        if (!sealed.isString())
            continue;
        anyToTry = true;
        try {
            crypto.openString(sealed.toString(), key);
            return true;
        } catch (const VaultAuthError&) {
        }
    }
    return !anyToTry;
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

void VaultStore::publishItems(ItemLists items)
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

VaultStore::Context VaultStore::context() const
{
    return {m_file, m_env.crypto, m_env.newId, m_env.secrets, m_env.presence};
}

bool VaultStore::setupAllowed(const QString& passphrase, const QString& confirmation)
{
    if (!sameText(passphrase, confirmation)) {
        setError(passphrasesDiffer);
        return false;
    }
    // A vault that exists is never replaced: its records would be lost for good.
    if (m_file.exists()) {
        setIsSetup(true);
        setError(couldNotCreate);
        return false;
    }
    return true;
}

std::shared_ptr<NewVaultKeys> VaultStore::makeKeys(Context context, QString passphrase,
                                                   VaultKdfParams kdf)
{
    const CleansedOnExit wipe(passphrase);
    try {
        return std::make_shared<NewVaultKeys>(
            VaultCrypto(*context.random).createKeyring(passphrase, kdf));
    } catch (const std::exception&) {
        return nullptr;
    }
}

void VaultStore::setup(const QString& passphrase, const QString& confirmation)
{
    if (setupAllowed(passphrase, confirmation))
        finishSetup(makeKeys(context(), passphrase, m_kdf));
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
        QtConcurrent::run(&VaultStore::makeKeys, context(), std::move(passphrase), m_kdf));
    VaultStore* store = busy.store();
    if (store && store->m_keysEpoch == epoch)
        store->finishSetup(std::move(made));
}

void VaultStore::finishSetup(std::shared_ptr<NewVaultKeys> made)
{
    // A vault may have appeared while the keys were made.
    if (m_file.exists())
        setIsSetup(true);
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
    if (!save()) {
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

void VaultStore::takeSession(Session& session)
{
    m_masterKey = std::move(session.masterKey);
    m_keyring = std::move(session.keyring);
    m_records = std::move(session.records);
    m_opened = std::move(session.opened);
    m_legacyFile = std::move(session.legacyFile);
    m_fileVersion = session.fileVersion;
    ++m_keysEpoch;
    // Legacy entries that became records: a failed write leaves them in the file, and the
    // next unlock converts them again.
    if (session.converted)
        save();
}

VaultStore::SessionResult VaultStore::openSession(Context context, Secret secret, QString text)
{
    const CleansedOnExit wipe(text);
    try {
        const std::optional<FileContents> file = readFile(context.file);
        if (!file)
            return nullptr;
        auto session = std::make_shared<Session>();
        session->fileVersion = file->version;
        session->keyring = readKeyring(*file);
        const VaultCrypto crypto(*context.random);
        session->masterKey = secret == Secret::Passphrase
                                 ? crypto.unwrapWithPassphrase(session->keyring, text)
                                 : crypto.unwrapWithRecoveryKey(session->keyring, text);
        session->records =
            VaultRecordMap::fromText(file->bytes, file->member(QLatin1StringView("records")));
        loadLegacyEntries(context, *file, *session);
        RecordCipher cipher(*context.random, session->masterKey);
        session->items = openItems(session->records, cipher, session->opened);
        return session;
    } catch (const std::exception&) {
        return nullptr;
    }
}

void VaultStore::finishUnlock(Secret secret, SessionResult session)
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

void VaultStore::unlock(const QString& passphrase)
{
    finishUnlock(Secret::Passphrase, openSession(context(), Secret::Passphrase, passphrase));
}

void VaultStore::unlockWithRecoveryKey(const QString& recoveryKey)
{
    finishUnlock(Secret::RecoveryKey, openSession(context(), Secret::RecoveryKey, recoveryKey));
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
    SessionResult session = co_await resultLater(
        QtConcurrent::run(&VaultStore::openSession, context(), secret, std::move(text)));
    VaultStore* store = busy.store();
    if (store && store->m_keysEpoch == epoch)
        store->finishUnlock(secret, std::move(session));
}

VaultStore::KeychainUnlock VaultStore::openWithKeychain(Context context, std::stop_token stop)
{
    KeychainUnlock result;
    VaultKeychain keychain(*context.secrets, *context.presence);
    std::optional<SecureBytes> key = keychain.loadMasterKey(stop);
    // Left while the prompt was open: nothing is opened with the key.
    if (!key || stop.stop_requested())
        return result;
    result.hadKey = true;
    try {
        const std::optional<FileContents> file = readFile(context.file);
        if (!file)
            return result;
        auto session = std::make_shared<Session>();
        session->fileVersion = file->version;
        session->keyring = readKeyring(*file);
        // Even a vault without records tells its copy of the key from another vault's.
        if (keychain.masterKeyVault() != vaultTag(session->keyring)) {
            keychain.deleteMasterKey();
            result.otherVault = true;
            return result;
        }
        session->masterKey = std::move(*key);
        session->records =
            VaultRecordMap::fromText(file->bytes, file->member(QLatin1StringView("records")));
        const std::optional<JsonParser::RawMember> entries =
            file->member(QLatin1StringView("entries"));
        const QJsonArray entryArray =
            entries ? JsonParser::parse(entries->value).value_or(QJsonValue()).toArray()
                    : QJsonArray();
        // The key is confirmed before anything is converted or written.
        RecordCipher cipher(*context.random, session->masterKey);
        if (!opensAnySealedText(cipher, VaultCrypto(*context.random), session->records, entryArray,
                                session->masterKey))
            return result;
        loadLegacyEntries(context, *file, *session);
        session->items = openItems(session->records, cipher, session->opened);
        result.session = std::move(session);
    } catch (const std::exception&) {
    }
    return result;
}

bool VaultStore::finishKeychainUnlock(KeychainUnlock result)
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

bool VaultStore::unlockWithBiometrics()
{
    if (!m_isLocked)
        return false;
    return finishKeychainUnlock(openWithKeychain(context(), {}));
}

QCoro::Task<bool> VaultStore::unlockWithBiometricsAsync()
{
    if (!m_isLocked || m_busy)
        co_return false;
    const BusyScope busy(this);
    const quint64 epoch = m_keysEpoch;
    m_promptStop = std::stop_source();
    KeychainUnlock result = co_await resultLater(
        QtConcurrent::run(&VaultStore::openWithKeychain, context(), m_promptStop.get_token()));
    VaultStore* store = busy.store();
    if (!store || store->m_keysEpoch != epoch)
        co_return false;
    co_return store->finishKeychainUnlock(std::move(result));
}

void VaultStore::enableBiometrics()
{
    if (!isUnlocked() || !m_keyring)
        return;
    if (m_keychain.saveMasterKey(*m_masterKey, vaultTag(*m_keyring)))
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
}

} // namespace ringlore
