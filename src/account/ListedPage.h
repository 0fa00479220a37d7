#pragma once

#include "account/FirestoreDoc.h"
#include "account/ListedFields.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <functional>
#include <optional>
#include <vector>

namespace ringlore {

// One page of a collection's listing as the service sent it, read in place: the documents'
// ids and fields are found in its bytes, and a field is decoded only when it is asked for,
// by the rules FirestoreDoc decodes with. A page the strict JSON reader refuses
// (QJsonDocument takes some texts it does not) is read through QJsonDocument instead, so
// that either way the page reads as listDocuments reads it.
class ListedPage {
public:
    using Visit = std::function<void(const QString& id, const ListedFields& fields)>;

    // Throws JsonError when the page is not JSON and FirestoreError when it is no object.
    explicit ListedPage(QByteArray body);
    ListedPage(const ListedPage&) = delete;
    ListedPage& operator=(const ListedPage&) = delete;

    // The token of the next page; none on the last page.
    const std::optional<QString>& nextPageToken() const { return m_nextPageToken; }

    // Each document in listing order, with its id and its fields.
    void forEachDocument(const Visit& visit) const;

    // The page read through QJsonDocument, its documents decoded whole and appended to docs;
    // returns the next page's token. Throws as the constructor does.
    static std::optional<QString> readDocuments(const QByteArray& body,
                                                std::vector<FirestoreDoc>& docs);

private:
    QByteArray m_body;
    std::optional<QString> m_nextPageToken;
    std::vector<QByteArrayView> m_documents;            // each document's text, in m_body
    std::optional<std::vector<FirestoreDoc>> m_decoded; // when read through QJsonDocument
};

} // namespace ringlore
