/*
 * Reads the vault file into a Contents that owns the whole byte buffer and lists its top-level
 * members as raw views, then serves the keyring, the record map and the old-form entries from
 * those members. Every lookup goes through Contents::member, so a repeated name resolves to its
 * last occurrence. parse must run first: it passes a read problem through unchanged and marks text
 * that is not a JSON object as damaged. loadLegacyEntries keeps the old file's bytes in the
 * session and reseals each old entry that opens as a note in the session's record map. fileText
 * writes the new form back.
 */
#include "vault/VaultFileFormat.h"

#include "vault/JsonText.h"
#include "vault/RecordCipher.h"
#include "vault/VaultAuthError.h"
#include "vault/VaultCrypto.h"
#include "vault/VaultJson.h"
#include "vault/VaultLog.h"
#include "vault/VaultRecordText.h"

#include <QJsonObject>
#include <algorithm>

namespace ringlore {

namespace {

// A legacy entry's text: title and body joined by a blank line, or whichever is not empty.
QString legacyText(const QJsonObject& opened)
{
    const QString title = opened.value(QLatin1StringView("title")).toString();
    const QString body = opened.value(QLatin1StringView("body")).toString();
    // Both parts present: title "A" and body "B" give "A\n\nB". When only one is set, that one is
    // returned; when both are empty, the result is empty.
    if (!title.isEmpty() && !body.isEmpty())
        return title + QStringLiteral("\n\n") + body;
    return title.isEmpty() ? body : title;
}

// The file's format version for a log line, when it is a number.
QString versionNote(const VaultFileFormat::Contents& file)
{
    const std::optional<JsonParser::RawMember> v = file.member(QLatin1StringView("v"));
    // A "v" that is missing, does not parse or is not a number gives the fallback note. A number
    // such as 1 gives "format version 1".
    const std::optional<QJsonValue> value = v ? JsonParser::parse(v->value) : std::nullopt;
    if (!value || !value->isDouble())
        return QStringLiteral("no format version");
    return QStringLiteral("format version %1").arg(value->toDouble());
}

// Each entry's "sealed" string is opened with the master key and must parse as an object, or the
// entry is skipped without a log line. Opened entries with non-empty text are resealed with
// RecordCipher and put into the notes collection. Because put overwrites, a later entry with the
// same id replaces an earlier one.
void convertLegacyEntries(const QJsonArray& entries, CryptoBackend& random,
                          const std::function<QString()>& newId, VaultSession& session)
{
    const VaultCrypto crypto(random);
    RecordCipher cipher(random, session.masterKey);
    for (const QJsonValue element : entries) {
        const QJsonObject entry = element.toObject();
        const QJsonValue sealed = entry.value(QLatin1StringView("sealed"));
        std::optional<QJsonObject> opened;
        // Only VaultAuthError is caught here, so an entry that fails to authenticate leaves
        // `opened` empty and is skipped. A non-string "sealed" value is skipped the same way.
        try {
            if (sealed.isString())
                opened = VaultJson::parseObject(
                    crypto.openString(sealed.toString(), session.masterKey).toUtf8());
        } catch (const VaultAuthError&) {
        }
        if (!opened)
            continue;
        const QJsonValue ownId = opened->value(QLatin1StringView("id"));
        const QJsonValue entryId = entry.value(QLatin1StringView("id"));
        // Id precedence: the opened object's own string "id", then the outer entry's string "id",
        // then a fresh one from newId. newId is called only when neither is a string.
        const QString id = ownId.isString()     ? ownId.toString()
                           : entryId.isString() ? entryId.toString()
                                                : newId();
        const QString text = legacyText(*opened);
        if (text.isEmpty())
            continue;
        try {
            // A sealing failure is logged and only this entry is lost; the loop goes on. The
            // Replaced value that put returns is discarded.
            session.records.put(
                VaultCollection::notes, id,
                StoredText(cipher.seal(bytesOf(VaultRecordText::note(id, text).toUtf8()))));
        } catch (const std::exception& e) {
            qCWarning(lcVault, "An entry of the old format could not be sealed as a note: %s",
                      e.what());
        }
    }
    // Set once the loop ends, even when every entry was skipped.
    session.converted = true;
}

} // namespace

// The scan runs backwards, so {"v":1,"v":2} yields the member holding 2.
std::optional<JsonParser::RawMember> VaultFileFormat::Contents::member(QLatin1StringView name) const
{
    for (auto it = members.rbegin(); it != members.rend(); ++it)
        if (it->name == name)
            return *it;
    return std::nullopt;
}

VaultFileFormat::Read VaultFileFormat::readFile(const VaultFile& vaultFile)
{
    return parse(vaultFile.read(), vaultFile.path());
}

VaultFileFormat::Read VaultFileFormat::parse(VaultFile::Read read, const QString& path)
{
    if (const VaultFile::Problem* problem = std::get_if<VaultFile::Problem>(&read))
        return *problem;
    VaultFile::Contents& contents = std::get<VaultFile::Contents>(read);
    // The bytes move into `file` before they are parsed, so the member views refer to the buffer
    // this Contents owns.
    Contents file{std::move(contents.bytes), contents.version, {}};
    std::optional<std::vector<JsonParser::RawMember>> members =
        JsonParser::objectMembers(file.bytes);
    // A file whose top level is anything other than a JSON object is reported as damaged and
    // yields no Contents.
    if (!members) {
        qCWarning(lcVault, "The vault file %s is damaged: it is not a JSON object",
                  qUtf8Printable(path));
        return VaultFile::Problem::damaged;
    }
    file.members = std::move(*members);
    return file;
}

VaultKeyring VaultFileFormat::readKeyring(const Contents& file)
{
    const std::optional<JsonParser::RawMember> member = file.member(QLatin1StringView("keyring"));
    const std::optional<QString> keyring =
        member ? JsonParser::stringValue(member->value) : std::nullopt;
    try {
        // A missing keyring member or a non-string value is turned into VaultAuthError. That way
        // it takes the same log-and-rethrow path as failures inside decodeKeyring, and callers see
        // one exception type.
        if (!keyring)
            throw VaultAuthError();
        return VaultCrypto::decodeKeyring(*keyring);
    } catch (const VaultAuthError&) {
        qCWarning(lcVault, "The vault file holds no keyring that can be read (%s)",
                  qUtf8Printable(versionNote(file)));
        throw;
    }
}

VaultRecordMap VaultFileFormat::readRecords(const Contents& file)
{
    // The member is passed even when it is absent; fromText then gives an empty map.
    return VaultRecordMap::fromText(file.bytes, file.member(QLatin1StringView("records")));
}

bool VaultFileFormat::isLegacy(const Contents& file)
{
    // Presence alone decides, whatever the value is: even "entries": null counts as the old form.
    return file.member(QLatin1StringView("entries")).has_value();
}

QJsonArray VaultFileFormat::legacyEntries(const Contents& file)
{
    const std::optional<JsonParser::RawMember> entries = file.member(QLatin1StringView("entries"));
    // A value that does not parse, or is not an array, becomes an empty array.
    return entries ? JsonParser::parse(entries->value).value_or(QJsonValue()).toArray()
                   : QJsonArray();
}

void VaultFileFormat::loadLegacyEntries(const Contents& file, CryptoBackend& random,
                                        const std::function<QString()>& newId,
                                        VaultSession& session)
{
    const std::optional<JsonParser::RawMember> entries = file.member(QLatin1StringView("entries"));
    if (!entries)
        return;
    // The old file's bytes are kept before the entries are checked, so they are held even when
    // conversion is refused below.
    session.legacyFile = file.bytes;
    const QJsonValue value = JsonParser::parse(entries->value).value_or(QJsonValue());
    const QJsonArray array = value.toArray();
    // all_of is true for an empty array, so an empty list still runs the conversion and marks the
    // session converted. A non-array value is caught by isArray, because toArray alone would give
    // an empty array.
    if (value.isArray() &&
        std::all_of(array.begin(), array.end(), [](const QJsonValue& e) { return e.isObject(); }))
        convertLegacyEntries(array, random, newId, session);
    else
        qCWarning(lcVault, "The vault file's entries of the old format are not a list of "
                           "objects; they are kept aside unread");
}

// Members are written as keyring, records, v, which is name order, and v is always the literal 1.
// appendText may refer to record bytes instead of copying them, which is why the records must
// outlive the returned pieces.
PieceText VaultFileFormat::fileText(const VaultKeyring& keyring, const VaultRecordMap& records)
{
    PieceText pieces;
    QByteArray& text = pieces.text();
    JsonText::PrettyObject file(text, 0);
    file.member(QStringLiteral("keyring"));
    JsonText::appendString(text, VaultCrypto::encodeKeyring(keyring));
    file.member(QStringLiteral("records"));
    records.appendText(pieces, file.valueDepth());
    file.member(QStringLiteral("v"));
    text += '1';
    file.close();
    text += '\n';
    return pieces;
}

} // namespace ringlore
