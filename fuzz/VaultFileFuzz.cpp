// The vault file as read at unlock, legacy entries included: a fixed keyring that opens with
// the passphrase is put first, and the input supplies the rest of the file. None may crash,
// and whatever opens must be written as the store saves it and open again with the same items.
#include "vault/JsonText.h"
#include "vault/VaultCrypto.h"
#include "vault/VaultFileFormat.h"
#include "vault/VaultSessionOpener.h"
#include "vault/VaultWriter.h"

#include <QFile>
#include <QTemporaryDir>
#include <QUuid>
#include <chrono>
#include <cstdlib>

using namespace ringlore;

namespace {

const QString passphrase = QStringLiteral("fuzz passphrase");

// The same "random" bytes in every run, so that seeds can hold records this keyring opens.
class FixedRandom : public OpenSslBackend {
public:
    void randomBytes(std::span<std::uint8_t> out) override
    {
        for (std::uint8_t& b : out)
            b = std::uint8_t(m_next++ * 167 + 13);
    }

private:
    std::size_t m_next = 0;
};

// A keyring of the cheapest cost and its master key, made once.
const NewVaultKeys& keys()
{
    static FixedRandom random;
    static const NewVaultKeys made = VaultCrypto(random).createKeyring(passphrase, {8, 1, 1});
    return made;
}

const QString& keyringText()
{
    static const QString text = VaultCrypto::encodeKeyring(keys().keyring);
    return text;
}

// Seeds with records and legacy entries sealed with the master key, written to the
// directory that RINGLORE_FUZZ_SEEDS names.
void writeSeeds(const QString& dir)
{
    const VaultCrypto crypto;
    auto sealed = [&](const char* text) {
        QByteArray out;
        JsonText::appendString(out, crypto.sealString(QString::fromUtf8(text), keys().masterKey));
        return out;
    };
    const QByteArray seeds[] = {
        "{\"records\":{\"private_notes\":{\"N1\":" + sealed("{\"id\":\"N1\",\"text\":\"n\"}") +
            "},\"private_contacts\":{\"C1\":" + sealed("{\"name\":\"Ada\",\"phone\":\"1\"}") +
            ",\"odd\":5},\"private_promises\":{\"P1\":" + sealed("{\"text\":\"p\",\"done\":1}") +
            "},\"private_audio\":{\"A1\":" + sealed("{\"name\":\"a.wav\",\"data\":\"UklGRg==\"}") +
            "},\"phone_only\":[1]},\"v\":1}",
        "{\"entries\":[{\"sealed\":" + sealed("{\"title\":\"T\",\"body\":\"B\",\"id\":\"E1\"}") +
            "},{\"id\":\"E2\",\"sealed\":" + sealed("{\"title\":\"only\"}") + "}]}",
        "{\"records\":{\"private_drafts\":{\"D1\":" + sealed("{\"summary\":\"\",\"text\":\"d\"}") +
            "}},\"entries\":{}}",
    };
    int n = 0;
    for (const QByteArray& seed : seeds) {
        QFile file(dir + QStringLiteral("/seed%1.json").arg(++n));
        if (file.open(QIODevice::WriteOnly))
            file.write(seed);
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    if (qEnvironmentVariableIsSet("RINGLORE_FUZZ_SEEDS")) {
        writeSeeds(qEnvironmentVariable("RINGLORE_FUZZ_SEEDS"));
        std::exit(0);
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("vault.json"));
    QFile::remove(path + QStringLiteral(".legacy"));
    const QByteArray input(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    // An input that opens an object gets the keyring as its first member; any other input is
    // the whole file.
    QByteArray file = input;
    if (input.startsWith('{')) {
        QByteArray keyring;
        JsonText::appendString(keyring, keyringText());
        file = "{\"keyring\":" + keyring + (input.size() > 1 && input[1] != '}' ? "," : "") +
               input.mid(1);
    }
    QFile out(path);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        std::abort();
    out.write(file);
    out.close();

    const auto writer = std::make_shared<VaultWriter>(path);
    const VaultSessionOpener opener(
        writer, CryptoBackend::system(),
        [] { return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper(); }, nullptr,
        nullptr);
    const std::shared_ptr<VaultSession> session =
        opener.openSession(VaultSessionOpener::Secret::Passphrase, passphrase).session;
    if (!session)
        return 0;
    // Written whole as the store has it written after an unlock that converted entries: a file
    // of the old format is kept aside first.
    const VaultWriter::Result saved =
        writer
            ->adopt(1,
                    {session->fileVersion, session->keyring, session->records, session->legacyFile},
                    true, std::chrono::seconds(5))
            .takeResult();
    if (saved.status != VaultWriter::Status::written)
        return 0;
    const std::shared_ptr<VaultSession> again =
        opener.openSession(VaultSessionOpener::Secret::Passphrase, passphrase).session;
    if (!again || again->items.contacts != session->items.contacts ||
        again->items.notes != session->items.notes ||
        again->items.promises != session->items.promises ||
        again->items.drafts != session->items.drafts ||
        again->items.audios != session->items.audios)
        std::abort();
    return 0;
}
