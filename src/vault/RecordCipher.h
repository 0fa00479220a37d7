#pragma once

#include "vault/CryptoBackend.h"
#include "vault/SecureBytes.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

namespace ringlore {

// Seals and opens the vault's records under the master key, with one cipher context and one
// buffer for all of them.
//
// A record's sealed text is the compact JSON object {"c": ciphertext and tag, "n": nonce},
// both Base64 with a backslash before every slash. The vault file holds it as a JSON string;
// in memory a record is kept in that string's escaped form, exactly as the file has it
// between the quotation marks (its stored form), so that a save copies it unchanged and an
// opening decodes the Base64 where it stands.
class RecordCipher {
public:
    // Throws CryptoError when the key is not a 256-bit key.
    RecordCipher(CryptoBackend& random, ByteView key);

    // The stored form of the sealed plaintext; throws CryptoError.
    QByteArray seal(ByteView plaintext);
    // The sealed text itself, one escape less than the stored form; throws CryptoError.
    QByteArray sealText(ByteView plaintext);
    // Opens the stored form into `plaintext`; false when it is not a sealed text or does not
    // open with the key.
    bool open(QByteArrayView stored, SecureBytes& plaintext);

    // The stored form of a sealed text, and the sealed text of a stored form.
    static QByteArray storedForm(const QString& sealedText);
    static QString sealedText(QByteArrayView stored);
    // The opened bytes as text; the empty text when they are not UTF-8.
    static QString openedText(ByteView plaintext);
    // The opened bytes for a reader of UTF-8 JSON (which refuses what is not UTF-8).
    static QByteArrayView bytesView(ByteView plaintext);

private:
    QByteArray sealed(ByteView plaintext, bool stored);
    bool openBox(const QByteArray& nonce, const QByteArray& cipherText, SecureBytes& plaintext);

    CryptoBackend& m_random;
    AesGcm m_cipher;
    QByteArray m_nonce;      // reused for every record opened
    QByteArray m_cipherText; // reused for every record opened
};

} // namespace ringlore
