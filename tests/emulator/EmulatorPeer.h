#pragma once

#include "account/HttpExchange.h"

#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QString>
#include <optional>
#include <utility>
#include <vector>

namespace ringlore::test {

// The emulators as the test's own tool: it creates accounts as another device of their user
// would, and reads and writes documents as an administrator, past the rules, to set up what
// our classes meet (fields of other clients among it) and to check what they wrote. The
// emulators are the ones named by FIREBASE_AUTH_EMULATOR_HOST and FIRESTORE_EMULATOR_HOST.
class EmulatorPeer {
public:
    struct Account {
        QString email;
        QString password;
        QString localId;
        QString idToken;
        QString refreshToken;
    };
    using Fields = QJsonObject; // a document's fields as Firestore typed values

    // Whether both emulators were named.
    static bool available();

    // A new e-mail account, signed up with a fresh address.
    Account signUp();
    // Deletes the account, as its owner may from another device.
    void deleteAccount(const Account& account);

    // The resource name of users/<localId>/<collection>/<id> in the build's project.
    static QString documentName(const Account& account, const QString& collection,
                                const QString& id);

    // Writes whole documents under users/<localId>/<collection>, all in one commit.
    void write(const Account& account, const QString& collection,
               const std::vector<std::pair<QString, Fields>>& documents);
    // The document's fields; std::nullopt when there is no such document.
    std::optional<Fields> read(const Account& account, const QString& collection,
                               const QString& id);

private:
    // call() throws std::runtime_error for an answer that is not 2xx.
    QJsonObject call(const QByteArray& method, const QString& url, const QJsonObject& body,
                     const QString& bearer = {});
    HttpAnswer send(const QByteArray& method, const QString& url, const QJsonObject& body,
                    const QString& bearer);

    QNetworkAccessManager m_network;
    int m_accounts = 0;
};

} // namespace ringlore::test
