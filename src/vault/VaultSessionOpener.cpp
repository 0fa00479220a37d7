/*
 * Opens the vault file into a session off the main thread, and makes a new vault's keys. Each way
 * in (openSession, reopen, openWithKeychain) starts with readSession, which waits for the writer's
 * read, parses the file and reads its keyring. Each then puts a master key into the session by its
 * own means, reads the records, and calls openRecords, which converts old-format entries and opens
 * every record into items. Problems with the file become a Failure, and any exception is logged
 * and reported as failed. The keychain path also checks the stored key against the vault's tag and
 * against a sealed text before anything is converted.
 */
#include "vault/VaultSessionOpener.h"

#include "vault/RecordCipher.h"
#include "vault/VaultAuthError.h"
#include "vault/VaultFileFormat.h"
#include "vault/VaultKeychain.h"
#include "vault/VaultLog.h"

#include <QJsonObject>

namespace ringlore {

namespace {

using Secret = VaultSessionOpener::Secret;
using Failure = VaultSessionOpener::Failure;

// Each VaultFile::Problem maps to the Failure of the same name. The return after the switch is
// reached only by a value that no case names, and it reads as unreadable.
Failure failureOf(VaultFile::Problem problem)
{
    switch (problem) {
    case VaultFile::Problem::missing:
        return Failure::missing;
    case VaultFile::Problem::unreadable:
        return Failure::unreadable;
    case VaultFile::Problem::notRegular:
        return Failure::notRegular;
    case VaultFile::Problem::tooLarge:
        return Failure::tooLarge;
    case VaultFile::Problem::damaged:
        return Failure::damaged;
    }
    return Failure::unreadable;
}

void logFailure(const char* how, const char* what)
{
    qCWarning(lcVault, "The vault could not be opened by %s: %s", how, what);
}

const char* secretName(Secret secret)
{
    return secret == Secret::Passphrase ? "passphrase" : "recovery key";
}

// The three cost values are widened to long long so that they match the %lld formats, whatever
// integer types VaultKdfParams uses.
void logCost(const char* what, const VaultKdfParams& kdf)
{
    qCWarning(lcVault, "%s: the key derivation cost is out of range (m=%lld KiB, t=%lld, p=%lld)",
              what, static_cast<long long>(kdf.memoryKiB), static_cast<long long>(kdf.iterations),
              static_cast<long long>(kdf.parallelism));
}

// The master key in the keyring, opened with the secret as typed.
SecureBytes unwrap(const VaultCrypto& crypto, Secret secret, const VaultKeyring& keyring,
                   const QString& text)
{
    // A recovery key is normalized here only to warn when its length is off. The normalized copy
    // is cleansed, and the unwrap below is still given the text as typed.
    if (secret == Secret::RecoveryKey) {
        QString normalized = VaultCrypto::normalizeRecoveryKey(text);
        if (normalized.size() != VaultCrypto::recoveryKeyLength)
            qCWarning(lcVault, "The recovery key as typed does not have the %lld characters of one",
                      static_cast<long long>(VaultCrypto::recoveryKeyLength));
        cleanse(normalized);
    }
    try {
        return secret == Secret::Passphrase ? crypto.unwrapWithPassphrase(keyring, text)
                                            : crypto.unwrapWithRecoveryKey(keyring, text);
    } catch (const VaultAuthError&) {
        // The log tells a cost out of range apart from a wrong or damaged secret.
        if (!keyring.kdf.isAccepted())
            logCost("The vault's keyring was not opened", keyring.kdf);
        else
            qCWarning(lcVault,
                      "The %s did not open the vault's keyring: a wrong %s, or a damaged "
                      "keyring",
                      secretName(secret), secretName(secret));
        // Rethrown so that openSession can choose between wrongSecret and damaged.
        throw;
    }
}

// Whether the key opens one of the file's sealed texts, or the file holds none to try.
bool opensAnySealedText(RecordCipher& cipher, const VaultCrypto& crypto,
                        const VaultRecordMap& records, const QJsonArray& entries, ByteView key)
{
    // Records whether anything was tried. A file with no records and no sealed legacy entries
    // returns true, because nothing there can refute the key. Example: two records, neither opens,
    // and no entries gives false.
    bool anyToTry = false;
    // One plaintext buffer is reused for every record tried.
    SecureBytes plaintext;
    for (const auto& [name, collection] : records.collections()) {
        for (const auto& [id, stored] : collection) {
            // The first record that opens confirms the key, and the rest are not tried.
            if (cipher.open(stored.view(), plaintext))
                return true;
            anyToTry = true;
        }
    }
    // An entry that is not an object reads as an empty object, so it has no string "sealed" and is
    // skipped without counting as tried.
    for (const QJsonValue entry : entries) {
        const QJsonValue sealed = entry.toObject().value(QLatin1StringView("sealed"));
        if (!sealed.isString())
            continue;
        anyToTry = true;
        // Only VaultAuthError moves on to the next entry. Any other exception reaches
        // openWithKeychain's handlers.
        try {
            crypto.openString(sealed.toString(), key);
            return true;
        } catch (const VaultAuthError&) {
        }
    }
    return !anyToTry;
}

} // namespace

// The random generator is held by pointer, so it must outlive the opener and every copy given to a
// task.
VaultSessionOpener::VaultSessionOpener(std::shared_ptr<VaultWriter> writer, CryptoBackend& random,
                                       std::function<QString()> newId,
                                       std::shared_ptr<SecretStore> secrets,
                                       std::shared_ptr<UserPresence> presence)
    : m_writer(std::move(writer)), m_random(&random), m_newId(std::move(newId)),
      m_secrets(std::move(secrets)), m_presence(std::move(presence))
{
}

std::variant<VaultSessionOpener::FileSession, Failure> VaultSessionOpener::readSession() const
{
    // takeResult blocks until the writer has run the read, which comes after everything it was
    // given earlier.
    QFuture<VaultFile::Read> read = m_writer->read();
    VaultFileFormat::Read parsed =
        VaultFileFormat::parse(read.takeResult(), m_writer->file().path());
    if (const VaultFile::Problem* problem = std::get_if<VaultFile::Problem>(&parsed))
        return failureOf(*problem);
    FileSession opened{std::move(std::get<VaultFileFormat::Contents>(parsed)),
                       std::make_shared<VaultSession>()};
    opened.session->fileVersion = opened.file.version;
    // A keyring that cannot be read counts as damaged, since no secret has been tried yet.
    try {
        opened.session->keyring = VaultFileFormat::readKeyring(opened.file);
    } catch (const VaultAuthError&) {
        return Failure::damaged;
    }
    return opened;
}

// session.masterKey must already be set, because the cipher is built from it. loadLegacyEntries
// runs first, so whatever it adds to the session is there when openItems opens the records.
void VaultSessionOpener::openRecords(const VaultFileFormat::Contents& file,
                                     VaultSession& session) const
{
    VaultFileFormat::loadLegacyEntries(file, *m_random, m_newId, session);
    RecordCipher cipher(*m_random, session.masterKey);
    session.items = VaultItemLists::openItems(session.records, cipher, session.opened);
}

std::shared_ptr<NewVaultKeys> VaultSessionOpener::makeKeys(QString passphrase,
                                                           VaultKdfParams kdf) const
{
    // The passphrase is cleansed on every return path, including after the catch blocks.
    const CleansedOnExit wipe(passphrase);
    try {
        return std::make_shared<NewVaultKeys>(
            VaultCrypto(*m_random).createKeyring(passphrase, kdf));
    } catch (const VaultAuthError&) {
        // A VaultAuthError with an accepted cost is logged as a refused passphrase, and otherwise
        // as a cost out of range. Every failure returns null.
        if (kdf.isAccepted())
            qCWarning(lcVault, "No vault was made: the passphrase is not accepted (it needs 6 to "
                               "1024 characters, spaces around it not counted)");
        else
            logCost("No vault was made", kdf);
    } catch (const std::exception& e) {
        qCWarning(lcVault, "No vault was made: its keys could not be made: %s", e.what());
    } catch (...) {
        qCWarning(lcVault, "No vault was made: its keys could not be made");
    }
    return nullptr;
}

VaultSessionOpener::Opened VaultSessionOpener::openSession(Secret secret, QString text) const
{
    // The typed secret is cleansed however this returns.
    const CleansedOnExit wipe(text);
    try {
        std::variant<FileSession, Failure> read = readSession();
        if (const Failure* failure = std::get_if<Failure>(&read))
            return {nullptr, *failure};
        auto& [file, session] = std::get<FileSession>(read);
        try {
            session->masterKey = unwrap(VaultCrypto(*m_random), secret, session->keyring, text);
        } catch (const VaultAuthError&) {
            // A cost out of range is no secret's fault.
            return {nullptr,
                    session->keyring.kdf.isAccepted() ? Failure::wrongSecret : Failure::damaged};
        }
        // Records are read only after the key opened the keyring, so a wrong secret never costs
        // reading them.
        session->records = VaultFileFormat::readRecords(file);
        openRecords(file, *session);
        // On success the failure field stays failed. Only the non-null session marks success.
        return {std::move(session), Failure::failed};
    } catch (const std::exception& e) {
        logFailure(secretName(secret), e.what());
    } catch (...) {
        logFailure(secretName(secret), "an exception of no known type");
    }
    // Reached only after an exception: the failure is always failed.
    return {nullptr, Failure::failed};
}

VaultSessionOpener::Opened VaultSessionOpener::reopen(SecureBytes key, VaultKeyring keyring) const
{
    try {
        std::variant<FileSession, Failure> read = readSession();
        if (const Failure* failure = std::get_if<Failure>(&read))
            return {nullptr, *failure};
        auto& [file, session] = std::get<FileSession>(read);
        // The key itself is not tried against the file. Only an equal keyring lets it be used, and
        // any other keyring is refused as unreadable.
        if (!(session->keyring == keyring)) {
            qCWarning(lcVault, "The vault file now holds another vault");
            return {nullptr, Failure::unreadable};
        }
        session->masterKey = std::move(key);
        session->records = VaultFileFormat::readRecords(file);
        openRecords(file, *session);
        return {std::move(session), Failure::failed};
    } catch (const std::exception& e) {
        logFailure("the key of its session", e.what());
    } catch (...) {
        logFailure("the key of its session", "an exception of no known type");
    }
    return {nullptr, Failure::failed};
}

VaultSessionOpener::KeychainUnlock VaultSessionOpener::openWithKeychain(std::stop_token stop) const
{
    // hadKey starts false, so a prompt that yields no key, or is stopped, returns with nothing
    // opened.
    KeychainUnlock result;
    VaultKeychain keychain(*m_secrets, *m_presence);
    std::optional<SecureBytes> key = keychain.loadMasterKey(stop);
    // Left while the prompt was open: nothing is opened with the key.
    if (!key || stop.stop_requested())
        return result;
    result.hadKey = true;
    try {
        std::variant<FileSession, Failure> read = readSession();
        if (const Failure* failure = std::get_if<Failure>(&read)) {
            result.opened.failure = *failure;
            return result;
        }
        auto& [file, session] = std::get<FileSession>(read);
        // Even a vault without records tells its copy of the key from another vault's.
        if (keychain.masterKeyVault() != VaultKeychain::vaultTag(session->keyring)) {
            qCWarning(lcVault, "The copy of the vault key in the secret store was made for "
                               "another vault; it is removed");
            // The mismatched copy is deleted, and otherVault lets the store turn biometric unlock
            // off.
            keychain.deleteMasterKey();
            result.otherVault = true;
            result.opened.failure = Failure::wrongSecret;
            return result;
        }
        session->masterKey = std::move(*key);
        session->records = VaultFileFormat::readRecords(file);
        // The key is confirmed before anything is converted or written.
        RecordCipher cipher(*m_random, session->masterKey);
        // Only records or sealed legacy entries that the key opens confirm it. When there is
        // nothing to try, the key is accepted.
        if (!opensAnySealedText(cipher, VaultCrypto(*m_random), session->records,
                                VaultFileFormat::legacyEntries(file), session->masterKey)) {
            qCWarning(lcVault, "The copy of the vault key in the secret store opens none of "
                               "the vault's records");
            result.opened.failure = Failure::wrongSecret;
            return result;
        }
        openRecords(file, *session);
        // The failure field is left at its default, and the non-null session is what marks
        // success.
        result.opened.session = std::move(session);
    } catch (const std::exception& e) {
        logFailure("the copy of its key", e.what());
    } catch (...) {
        logFailure("the copy of its key", "an exception of no known type");
    }
    // After an exception, hadKey stays true with no session, so the store locks and shows the
    // generic failure.
    return result;
}

} // namespace ringlore
