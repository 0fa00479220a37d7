#pragma once

#include "vault/JsonParser.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QJsonObject>
#include <QString>
#include <map>
#include <optional>

namespace ringlore {

// The vault's sealed records by collection name and record id, as the "records" object of
// the vault file holds them: each record in the stored form of its sealed text, the escaped
// content of its JSON string (RecordCipher), read and written back as it stands. A member of that
// object that is not a sealed record (a value that is not a string, or a collection that is not an
// object) is kept as it was read and written back, so that one odd value never costs the records
// beside it.
class VaultRecordMap {
public:
    using Collection = std::map<QString, QByteArray>; // record id to stored sealed text

    // From the file's "records" member; empty when there is none or it is not an object.
    static VaultRecordMap fromText(const std::optional<JsonParser::RawMember>& records);
    // Appends the "records" object as the file's pretty JSON writes it at that depth of
    // indentation. Collections without records are left out.
    void appendText(QByteArray& out, int depth) const;
    // About the size of that text, for reserving room.
    qsizetype textSize() const;

    const std::map<QString, Collection>& collections() const { return m_collections; }
    const QByteArray* find(const QString& collection, const QString& id) const;
    // Stores the sealed text, replacing a record of the same id.
    void put(const QString& collection, const QString& id, const QByteArray& stored);
    void remove(const QString& collection, const QString& id);

private:
    std::map<QString, Collection> m_collections;
    // By collection name: the members of a collection object that are not strings, or the
    // whole value of a collection that is not an object.
    QJsonObject m_unread;
};

} // namespace ringlore
