#pragma once

#include "platform/JsonParser.h"
#include "vault/PieceText.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QJsonObject>
#include <QString>
#include <map>
#include <optional>
#include <vector>

namespace ringlore {

// The stored form of one record's sealed text (RecordCipher): a view into bytes it holds on
// to, its own or those of the whole vault file it was read from, so that reading the file
// copies no record. Copies share the bytes.
class StoredText {
public:
    StoredText() = default;
    explicit StoredText(QByteArray bytes) : m_bytes(std::move(bytes)), m_view(m_bytes) {}
    // `part` lies within `source`.
    StoredText(QByteArray source, QByteArrayView part) : m_bytes(std::move(source)), m_view(part) {}

    QByteArrayView view() const { return m_view; }

    // A record that was not changed still shares its bytes, and compares at once.
    bool operator==(const StoredText& other) const
    {
        return (m_view.data() == other.m_view.data() && m_view.size() == other.m_view.size()) ||
               m_view == other.m_view;
    }

private:
    QByteArray m_bytes;
    QByteArrayView m_view;
};

// The vault's sealed records by collection name and record id, as the "records" object of
// the vault file holds them: each record in the stored form of its sealed text, the escaped
// content of its JSON string (RecordCipher), read and written back as it stands. A member of that
// object that is not a sealed record (a value that is not a string, or a collection that is not an
// object) is kept as it was read and written back, so that one odd value never costs the records
// beside it.
class VaultRecordMap {
public:
    using Collection = std::map<QString, StoredText>; // record id to stored sealed text

    // From the file's "records" member, a view into the file's bytes; empty when there is none
    // or it is not an object.
    static VaultRecordMap fromText(const QByteArray& file,
                                   const std::optional<JsonParser::RawMember>& records);
    // Appends the "records" object as the file's pretty JSON writes it at that depth of
    // indentation, referring to the records where they stand. Collections without records are
    // left out.
    void appendText(PieceText& out, int depth) const;

    const std::map<QString, Collection>& collections() const { return m_collections; }
    // What a change replaced under one id, for putting it back.
    struct Replaced {
        std::optional<StoredText> stored; // the record
        QJsonValue kept;                  // a kept value that was not a record
    };

    const StoredText* find(const QString& collection, const QString& id) const;
    // Stores the sealed text, replacing a record (or a kept value) of the same id.
    Replaced put(const QString& collection, const QString& id, const StoredText& stored);
    // The record removed, if there was one.
    std::optional<StoredText> remove(const QString& collection, const QString& id);
    // Puts back what a put or remove under that id replaced.
    void undo(const QString& collection, const QString& id, Replaced replaced);

    // One record's new stored text, or its removal.
    struct Edit {
        QString collection;
        QString id;
        std::optional<StoredText> stored; // nothing: the record goes
        // The record the edit was made from (nothing within: there was none), for an edit that
        // applies only while that record stands; nothing for one that applies whatever stands
        // (a new record, an imported one).
        std::optional<std::optional<StoredText>> madeFrom;
    };
    // Whether the edit applies over what stands under its id.
    bool admits(const Edit& edit) const;
    // Applies, in order, the edits made from what stands by then (a removal of a record that is
    // gone already counts as applied); what each replaced, nothing for an edit not applied.
    std::vector<std::optional<Replaced>> apply(const std::vector<Edit>& edits);
    // Puts back what the edits replaced, the last one first.
    void undo(const std::vector<Edit>& edits, std::vector<std::optional<Replaced>> replaced);

private:
    std::map<QString, Collection> m_collections;
    // By collection name: the members of a collection object that are not strings, or the
    // whole value of a collection that is not an object.
    QJsonObject m_unread;
};

} // namespace ringlore
