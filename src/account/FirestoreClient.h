#pragma once

#include "account/FirestoreDoc.h"
#include "account/FirestoreError.h"
#include "account/PlainValue.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QStringList>
#include <QUrl>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>
#include <vector>

class QNetworkAccessManager;

namespace ringlore {

class AuthClient;

// Client of the Cloud Firestore REST API for the documents under users/<localId>/.
// Every request asks the account client for a fresh ID token. The operations keep no
// reference to the client object itself, so a request may outlive it; the account client
// and the network manager must outlive every request.
class FirestoreClient {
public:
    // The build's Firestore base URL, or http://<FIRESTORE_EMULATOR_HOST> when that is set.
    static QUrl defaultBaseUrl();
    static QString defaultProject();

    FirestoreClient(AuthClient& auth, QNetworkAccessManager& network,
                    QUrl baseUrl = defaultBaseUrl(), QString project = defaultProject());

    // Every document of users/<localId>/<collection>, page after page (300 per page).
    // Throws FirestoreError, AuthError or JsonError.
    QCoro::Task<std::vector<FirestoreDoc>> listDocuments(QString collection);

    // Reads one listing page from its bytes (see ListedPage) and gives the next page's token,
    // none after the last page.
    using PageReader = std::function<QCoro::Task<std::optional<QString>>(QByteArray body)>;
    // The same listing, each page handed to readPage as it arrives; the next page is asked
    // for once readPage is done with this one. Throws as listDocuments, and what readPage
    // throws.
    QCoro::Task<void> listPages(QString collection, PageReader readPage);

    // Writes the document. With a mask only the named fields change, and only of a document
    // that exists: a missing one fails with a NOT_FOUND error (FirestoreError::isNotFound())
    // and nothing is written. mustNotExist makes the write fail when the document exists.
    // Throws FirestoreError, AuthError or JsonError.
    QCoro::Task<> patchDocument(QString collection, QString id, PlainValue::Map fields,
                                std::optional<QStringList> updateMask, bool mustNotExist);

    // True when created, false when the document already existed.
    QCoro::Task<bool> createDocumentIfAbsent(QString collection, QString id,
                                             PlainValue::Map fields);

    // The typed-value codec. std::nullopt stands for "no value".
    static QJsonObject encodeValue(const std::optional<PlainValue>& value);
    static std::optional<PlainValue> decodeValue(const QJsonValue& value); // undefined = none
    static PlainValue::Map decodeFields(const QJsonObject& fields);
    // The same, also collecting in typedComposites the listed value of each array or map
    // field that holds a timestamp, reference, bytes or geo-point value.
    static PlainValue::Map decodeFields(const QJsonObject& fields, QJsonObject& typedComposites);
    // As decodeValue, except that timestamp, reference, bytes and geo-point values, inside
    // arrays and maps too, stay typed (PlainValue::typed), so that encodeValue writes them
    // back unchanged. For values read only to be written back.
    static std::optional<PlainValue> decodeKeepingTypes(const QJsonValue& value);

    // Whether Firestore would take the text as a document id or path segment.
    static bool isAcceptableId(const QString& id);

    // The error for a non-2xx answer.
    static FirestoreError errorForResponse(const QByteArray& body, int status);

private:
    AuthClient& m_auth;
    QNetworkAccessManager& m_network;
    QUrl m_baseUrl;
    QString m_project;
};

} // namespace ringlore
