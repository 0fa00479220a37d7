#include "vault/VaultStore.h"

#include "platform/FprintdPresence.h"
#include "platform/LibsecretStore.h"
#include "vault/VaultAuthError.h"

#include <QJsonArray>
#include <QUuid>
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
    return a.normalized(QString::NormalizationForm_D) == b.normalized(QString::NormalizationForm_D);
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
      m_env(std::move(env)), m_crypto(*m_env.crypto), m_keychain(*m_env.secrets, *m_env.presence)
{
    if (!m_env.newId)
        m_env.newId = newUuid;
    m_isSetup = m_file.exists();
    m_biometricEnabled = m_keychain.hasMasterKey();
}

VaultStore::~VaultStore() = default;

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

void VaultStore::publishItems(std::vector<VaultContactItem> contacts,
                              std::vector<VaultNoteItem> notes,
                              std::vector<VaultPromiseItem> promises,
                              std::vector<VaultDraftItem> drafts,
                              std::vector<VaultAudioItem> audios)
{
    m_contacts = std::move(contacts);
    emit contactsChanged();
    m_notes = std::move(notes);
    emit notesChanged();
    m_promises = std::move(promises);
    emit promisesChanged();
    m_drafts = std::move(drafts);
    emit draftsChanged();
    m_audios = std::move(audios);
    emit audiosChanged();
}

QString VaultStore::newId() const
{
    return m_env.newId();
}

void VaultStore::setup(const QString& passphrase, const QString& confirmation)
{
    if (!sameText(passphrase, confirmation)) {
        setError(passphrasesDiffer);
        return;
    }
    // A vault that exists is never replaced: its records would be lost for good.
    if (m_file.exists()) {
        setIsSetup(true);
        setError(couldNotCreate);
        return;
    }
    std::optional<NewVaultKeys> made;
    try {
        made = m_crypto.createKeyring(passphrase, m_kdf);
    } catch (const std::exception&) {
        setError(couldNotCreate);
        return;
    }
    takeKeys(std::move(made->masterKey), std::move(made->keyring));
    m_records = {};
    m_legacyFile.reset();
    if (!save()) {
        // Without its file the vault does not exist: nothing is kept of it.
        m_keyring.reset();
        m_masterKey.reset();
        setError(couldNotCreate);
        return;
    }
    m_keychain.deleteMasterKey();
    setBiometricEnabled(false);
    publishItems({}, {}, {}, {}, {});
    setIsSetup(true);
    setIsLocked(false);
    setLastRecoveryKey(std::move(made->recoveryKey));
}

void VaultStore::takeKeys(SecureBytes masterKey, VaultKeyring keyring)
{
    m_masterKey = std::move(masterKey);
    m_keyring = std::move(keyring);
    m_opened = {};
}

void VaultStore::unlock(const QString& passphrase)
{
    unlockWith(Secret::Passphrase, passphrase);
}

void VaultStore::unlockWithRecoveryKey(const QString& recoveryKey)
{
    unlockWith(Secret::RecoveryKey, recoveryKey);
}

void VaultStore::unlockWith(Secret secret, const QString& text)
{
    try {
        const std::optional<FileContents> file = readFile();
        if (!file)
            throw VaultAuthError();
        VaultKeyring keyring = readKeyring(*file);
        SecureBytes key = secret == Secret::Passphrase
                              ? m_crypto.unwrapWithPassphrase(keyring, text)
                              : m_crypto.unwrapWithRecoveryKey(keyring, text);
        takeKeys(std::move(key), std::move(keyring));
        loadRecords(*file);
    } catch (const std::exception&) {
        setError(secret == Secret::Passphrase ? wrongPassphrase : wrongRecoveryKey);
        return;
    }
    decodeItems();
    setIsLocked(false);
    setError(std::nullopt);
}

bool VaultStore::unlockWithBiometrics()
{
    if (!m_isLocked)
        return false;
    std::optional<SecureBytes> key = m_keychain.loadMasterKey();
    if (!key)
        return false;
    if (!openForBiometrics(std::move(*key))) {
        lock();
        setError(couldNotUnlock);
        return false;
    }
    decodeItems();
    setIsLocked(false);
    setBiometricEnabled(true);
    setError(std::nullopt);
    return true;
}

namespace {

// Whether the key opens one of the file's sealed texts, or the file holds none to try.
bool opensAnySealedText(const VaultCrypto& crypto, const VaultRecordMap& records,
                        const QJsonArray& entries, ByteView key)
{
    std::vector<QString> sealedTexts;
    for (const auto& [name, collection] : records.collections())
        for (const auto& [id, sealedText] : collection)
            sealedTexts.push_back(sealedText);
    for (const QJsonValue entry : entries)
        if (const QJsonValue sealed = entry.toObject().value(QLatin1StringView("sealed"));
            sealed.isString())
            sealedTexts.push_back(sealed.toString());

    for (const QString& sealedText : sealedTexts) {
        try {
            crypto.openString(sealedText, key);
            return true;
        } catch (const VaultAuthError&) {
        }
    }
    return sealedTexts.empty();
}

} // namespace

bool VaultStore::openForBiometrics(SecureBytes key)
{
    try {
        const std::optional<FileContents> file = readFile();
        if (!file)
            return false;
        VaultKeyring keyring = readKeyring(*file);
        // Even a vault without records tells its copy of the key from another vault's.
        if (m_keychain.masterKeyVault() != vaultTag(keyring)) {
            m_keychain.deleteMasterKey();
            setBiometricEnabled(false);
            return false;
        }
        const VaultRecordMap records =
            VaultRecordMap::fromText(file->member(QLatin1StringView("records")));
        const std::optional<JsonParser::RawMember> entries =
            file->member(QLatin1StringView("entries"));
        const QJsonArray entryArray =
            entries ? JsonParser::parse(entries->value).value_or(QJsonValue()).toArray()
                    : QJsonArray();
        if (!opensAnySealedText(m_crypto, records, entryArray, key))
            return false;
        takeKeys(std::move(key), std::move(keyring));
        loadRecords(*file);
        return true;
    } catch (const std::exception&) {
        return false;
    }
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
    m_masterKey.reset();
    m_keyring.reset();
    m_opened = {};
    m_records = {};
    m_legacyFile.reset();
    publishItems({}, {}, {}, {}, {});
    setIsLocked(true);
    setLastRecoveryKey(std::nullopt);
    setError(std::nullopt);
}

} // namespace ringlore
