// The vault's JSON reader beside QJsonDocument, each pair on the same input:
//   - the vault file of 2,000 records read into its keyring and its records by collection;
//   - the opened texts of those 2,000 records read into items;
//   - one audio record holding a clip of 1 MB;
//   - a backup payload of the same 2,000 records, and a backup envelope whose payload holds
//     five clips of 1 MB, parsed into a value.
// The Qt cases do what the vault would have to do with QJsonDocument to get the same result.
#include "platform/JsonParser.h"
#include "vault/VaultItems.h"
#include "vault/VaultJson.h"
#include "vault/VaultRecordMap.h"
#include "vault/VaultRecordReaders.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QUuid>
#include <benchmark/benchmark.h>
#include <map>
#include <vector>

using namespace ringlore;

namespace {

// The number of records generated, and the count each record-reading benchmark must reach before a
// run counts as read.
constexpr int recordCount = 2000;

// One generated record, as it stands before sealing; the vault file, the backup payload and both
// record-reading benchmarks all start from these.
struct Record {
    // A view holding no copy of the name; it is set from the VaultCollection names and used both
    // to group records and to pick a reader.
    QLatin1StringView collection;
    QString id;
    QByteArray text; // the opened text, compact UTF-8 JSON
};

QByteArray randomBytes(QRandomGenerator& random, qsizetype size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (char& c : bytes)
        c = char(random.bounded(256));
    return bytes;
}

// Text of a note or a promise: words, a link with slashes, now and then a quotation mark,
// a line break or a character beyond ASCII.
QString prose(QRandomGenerator& random, int words)
{
    static const char* const vocabulary[] = {
        "call",    "back", "about",      "the",   "invoice", "Tuesday",
        "meeting", "café", "\"urgent\"", "\n",    "see",     "https://example.org/a/b",
        "order",   "№ 42", "😀",          "price", "agreed",  "delivery",
        "address", "Zoë"};
    QString text;
    for (int i = 0; i < words; ++i) {
        if (i > 0)
            text += u' ';
        // bounded(n) gives an index from 0 to n-1. The literals are UTF-8, so fromUtf8 keeps the
        // non-ASCII words whole.
        text += QString::fromUtf8(vocabulary[random.bounded(int(std::size(vocabulary)))]);
    }
    return text;
}

// 2,000 records of the four kinds the vault holds most, as the phone app writes them.
std::vector<Record> makeRecords()
{
    // A fixed seed, and a generator of its own, make the texts the same in every run, whichever
    // input is built first.
    QRandomGenerator random(11);
    std::vector<Record> records;
    for (int i = 0; i < recordCount; ++i) {
        // A version 5 UUID is a hash of its namespace and name, so record i gets the same id in
        // every run.
        const QString id = QUuid::createUuidV5(QUuid(), QString::number(i))
                               .toString(QUuid::WithoutBraces)
                               .toUpper();
        // The id goes inside the text as well as into the Record, so the readers can take it from
        // the text and the Record's id serves as the fallback.
        QJsonObject object{{QStringLiteral("id"), id}};
        QLatin1StringView collection;
        // i % 10 splits the 2,000 records into 400 contacts (0, 1), 400 promises (2, 3), 200
        // drafts (4) and 1,000 notes (5 to 9), which is four collections.
        switch (i % 10) {
        case 0:
        case 1:
            collection = VaultCollection::contacts;
            object.insert(QStringLiteral("name"), prose(random, 2));
            object.insert(QStringLiteral("phone"),
                          QStringLiteral("+44 20 7946 %1").arg(i, 4, 10, QLatin1Char('0')));
            break;
        case 2:
        case 3:
            collection = VaultCollection::promises;
            object.insert(QStringLiteral("text"), prose(random, 12));
            // Among promises, i = 3 and i = 12 are done, and i = 2 and i = 13 are not.
            object.insert(QStringLiteral("done"), i % 3 == 0);
            object.insert(QStringLiteral("personRef"), QStringLiteral("people/%1").arg(i));
            break;
        case 4:
            collection = VaultCollection::drafts;
            object.insert(QStringLiteral("summary"), prose(random, 6));
            object.insert(QStringLiteral("text"), prose(random, 60));
            break;
        default:
            collection = VaultCollection::notes;
            // Note length varies from 5 to 84 words, so record sizes spread.
            object.insert(QStringLiteral("text"), prose(random, 5 + random.bounded(80)));
            object.insert(QStringLiteral("personRef"), QStringLiteral("people/%1").arg(i));
            break;
        }
        records.push_back({collection, id, VaultJson::compact(object)});
    }
    return records;
}

// Built once, on the first call, and shared by every benchmark that uses the records.
const std::vector<Record>& records()
{
    static const std::vector<Record> made = makeRecords();
    return made;
}

// The sealed text of a record: Base64 of a nonce and of a ciphertext with its tag, as long
// as the record's text, in the compact form with escaped slashes.
QString sealedText(QRandomGenerator& random, qsizetype plaintextSize)
{
    return QString::fromLatin1(VaultJson::compact(
        {{QStringLiteral("c"),
          QString::fromLatin1(randomBytes(random, plaintextSize + 16).toBase64())},
         {QStringLiteral("n"), QString::fromLatin1(randomBytes(random, 12).toBase64())}}));
}

// The vault file holding the records, pretty as the vault writes it.
QByteArray makeVaultFile()
{
    QRandomGenerator random(12);
    QJsonObject collections;
    for (const Record& record : records()) {
        // value() returns a copy of the collection. The copy is changed and then inserted back;
        // without the insert the new record would be lost.
        QJsonObject collection = collections.value(record.collection).toObject();
        collection.insert(record.id, sealedText(random, record.text.size()));
        collections.insert(record.collection, collection);
    }
    // The keyring is sealed from 300 bytes.
    return QJsonDocument(QJsonObject{{QStringLiteral("keyring"), sealedText(random, 300)},
                                     {QStringLiteral("records"), collections},
                                     {QStringLiteral("v"), 1}})
        .toJson(QJsonDocument::Indented);
}

const QByteArray& vaultFile()
{
    static const QByteArray made = makeVaultFile();
    return made;
}

// The processed bytes are multiplied by the iteration count, so the reported rate is input bytes
// per second. The counter shows the size of one input.
void setBytes(benchmark::State& state, qsizetype bytes)
{
    state.SetBytesProcessed(state.iterations() * bytes);
    state.counters["input bytes"] = double(bytes);
}

// What the unlock reads of the file before opening the records: the keyring's text and each
// record's sealed text, by collection and id.
void BM_ReadVaultFile_JsonParser(benchmark::State& state)
{
    // The file is fetched before the loop, so building it is never timed.
    const QByteArray& file = vaultFile();
    for (auto _ : state) {
        const std::optional<std::vector<JsonParser::RawMember>> members =
            JsonParser::objectMembers(file);
        std::optional<JsonParser::RawMember> records;
        std::optional<QString> keyring;
        // Only "records" and "keyring" are used; "v" and any other member are passed over.
        for (const JsonParser::RawMember& member : *members) {
            if (member.name == u"records")
                records = member;
            else if (member.name == u"keyring")
                keyring = JsonParser::stringValue(member.value);
        }
        // The raw "records" member, which may be absent, is handed on with the whole file for the
        // map to read.
        const VaultRecordMap map = VaultRecordMap::fromText(file, records);
        // Four collections is what makeRecords produces. Fewer means the map missed some.
        if (!keyring || map.collections().size() != 4)
            state.SkipWithError("the file did not read");
        // Keeps the compiler from discarding the map as unused.
        benchmark::DoNotOptimize(map);
    }
    setBytes(state, file.size());
}
BENCHMARK(BM_ReadVaultFile_JsonParser)->Unit(benchmark::kMicrosecond);

void BM_ReadVaultFile_QJsonDocument(benchmark::State& state)
{
    const QByteArray& file = vaultFile();
    for (auto _ : state) {
        const QJsonObject object = QJsonDocument::fromJson(file).object();
        // toString gives an empty string when "keyring" is missing or not a string, so the
        // emptiness check below covers both cases.
        const QString keyring = object.value(u"keyring").toString();
        std::map<QString, std::map<QString, QString>> map;
        const QJsonObject records = object.value(u"records").toObject();
        for (auto collection = records.begin(); collection != records.end(); ++collection) {
            std::map<QString, QString>& sealed = map[collection.key()];
            const QJsonObject members = collection.value().toObject();
            // QJsonObject hands out its keys in sorted order, so hinting at the end of the
            // std::map saves each insert a search.
            for (auto member = members.begin(); member != members.end(); ++member)
                sealed.emplace_hint(sealed.end(), member.key(), member.value().toString());
        }
        if (keyring.isEmpty() || map.size() != 4)
            state.SkipWithError("the file did not read");
        benchmark::DoNotOptimize(map);
    }
    setBytes(state, file.size());
}
BENCHMARK(BM_ReadVaultFile_QJsonDocument)->Unit(benchmark::kMicrosecond);

// The total size of the opened texts, used as the byte count for both record-reading benchmarks.
qsizetype recordBytes()
{
    qsizetype bytes = 0;
    for (const Record& record : records())
        bytes += record.text.size();
    return bytes;
}

// The opened records read into the items the views show.
void BM_ReadRecords_JsonParser(benchmark::State& state)
{
    for (auto _ : state) {
        int read = 0;
        for (const Record& record : records()) {
            // Anything that is not a contact, promise or draft goes to the note reader, matching
            // makeRecords.
            const QLatin1StringView c = record.collection;
            if (c == VaultCollection::contacts)
                read += VaultRecordReaders::decodeContact(record.text, record.id).has_value();
            else if (c == VaultCollection::promises)
                read += VaultRecordReaders::decodePromise(record.text, record.id).has_value();
            else if (c == VaultCollection::drafts)
                read += VaultRecordReaders::decodeDraft(record.text, record.id).has_value();
            else
                read += VaultRecordReaders::decodeNote(record.text, record.id).has_value();
        }
        // A single failed record among the 2,000 marks the whole run as failed.
        if (read != recordCount)
            state.SkipWithError("a record did not read");
    }
    setBytes(state, recordBytes());
}
BENCHMARK(BM_ReadRecords_JsonParser)->Unit(benchmark::kMicrosecond);

// The readers' rules over QJsonObject: a non-empty "id" or the record id, strings or empty.
class QtRecord {
public:
    // The text is parsed once, here. Each field lookup afterwards takes the object from the stored
    // document again.
    explicit QtRecord(const QByteArray& text) : m_document(QJsonDocument::fromJson(text)) {}

    bool isObject() const { return m_document.isObject(); }
    QString text(QLatin1StringView key) const { return object().value(key).toString(); }
    QString id(const QString& recordId) const
    {
        const QString id = text(QLatin1StringView("id"));
        // An empty or missing "id" falls back to the record id.
        return id.isEmpty() ? recordId : id;
    }
    bool done() const
    {
        const QJsonValue done = object().value(QLatin1StringView("done"));
        // true is only a JSON true or the number 1. So "done":1 gives true, while "done":2 or
        // "done":"true" give false.
        return done.isBool() ? done.toBool() : done.isDouble() && done.toDouble() == 1.0;
    }

private:
    QJsonObject object() const { return m_document.object(); }

    QJsonDocument m_document;
};

void BM_ReadRecords_QJsonDocument(benchmark::State& state)
{
    for (auto _ : state) {
        int read = 0;
        for (const Record& record : records()) {
            const QtRecord r(record.text);
            // A text that is not an object is skipped uncounted, which fails the run at the count
            // check.
            if (!r.isObject())
                continue;
            const QLatin1StringView c = record.collection;
            if (c == VaultCollection::contacts) {
                benchmark::DoNotOptimize(VaultContactItem{r.id(record.id),
                                                          r.text(QLatin1StringView("name")),
                                                          r.text(QLatin1StringView("phone"))});
            } else if (c == VaultCollection::promises) {
                benchmark::DoNotOptimize(
                    VaultPromiseItem{r.id(record.id), r.text(QLatin1StringView("text")), r.done(),
                                     r.text(QLatin1StringView("personRef"))});
            } else if (c == VaultCollection::drafts) {
                // A missing or empty summary falls back to the draft's text.
                QString summary = r.text(QLatin1StringView("summary"));
                if (summary.isEmpty())
                    summary = r.text(QLatin1StringView("text"));
                benchmark::DoNotOptimize(VaultDraftItem{r.id(record.id), summary});
            } else {
                // The notes made here carry no "audioRef", so that field reads empty.
                benchmark::DoNotOptimize(VaultNoteItem{
                    r.id(record.id), r.text(QLatin1StringView("text")),
                    r.text(QLatin1StringView("personRef")), r.text(QLatin1StringView("audioRef"))});
            }
            ++read;
        }
        if (read != recordCount)
            state.SkipWithError("a record did not read");
    }
    setBytes(state, recordBytes());
}
BENCHMARK(BM_ReadRecords_QJsonDocument)->Unit(benchmark::kMicrosecond);

// An audio record with a clip of 1 MB, its Base64 with escaped slashes.
const QByteArray& audioRecord()
{
    // Built once. The 1,048,576 random bytes become 1,398,104 Base64 characters before escaping.
    static const QByteArray made = [] {
        QRandomGenerator random(13);
        return VaultJson::compact({{QStringLiteral("id"), QStringLiteral("A1")},
                                   {QStringLiteral("name"), QStringLiteral("Voice memo.m4a")},
                                   {QStringLiteral("personRef"), QStringLiteral("people/1")},
                                   {QStringLiteral("data"),
                                    QString::fromLatin1(randomBytes(random, 1 << 20).toBase64())}});
    }();
    return made;
}

void BM_ReadAudioRecord_JsonParser(benchmark::State& state)
{
    for (auto _ : state) {
        const std::optional<VaultAudioItem> item =
            VaultRecordReaders::decodeAudio(audioRecord(), QStringLiteral("A1"));
        // A missing item or empty data both count as a failed read.
        if (!item || item->dataBase64.isEmpty())
            state.SkipWithError("the record did not read");
        benchmark::DoNotOptimize(item);
    }
    setBytes(state, audioRecord().size());
}
BENCHMARK(BM_ReadAudioRecord_JsonParser)->Unit(benchmark::kMicrosecond);

void BM_ReadAudioRecord_QJsonDocument(benchmark::State& state)
{
    for (auto _ : state) {
        const QtRecord r(audioRecord());
        const VaultAudioItem item{r.id(QStringLiteral("A1")), r.text(QLatin1StringView("name")),
                                  r.text(QLatin1StringView("personRef")),
                                  r.text(QLatin1StringView("data")).toLatin1()};
        if (item.dataBase64.isEmpty())
            state.SkipWithError("the record did not read");
        benchmark::DoNotOptimize(item);
    }
    setBytes(state, audioRecord().size());
}
BENCHMARK(BM_ReadAudioRecord_QJsonDocument)->Unit(benchmark::kMicrosecond);

// A backup payload of the 2,000 records: {"collections":{name:[record, …], …}}.
const QByteArray& backupPayload()
{
    // std::map orders the collections by name, so the payload comes out the same in every run. The
    // record texts are already compact JSON and are spliced in unchanged.
    static const QByteArray made = [] {
        std::map<QString, QByteArrayList> collections;
        for (const Record& record : records())
            collections[record.collection].append(record.text);
        QByteArrayList members;
        for (const auto& [name, texts] : collections)
            members.append('"' + name.toUtf8() + "\":[" + texts.join(',') + ']');
        return "{\"collections\":{" + members.join(',') + "}}";
    }();
    return made;
}

void BM_ParseBackupPayload_JsonParser(benchmark::State& state)
{
    for (auto _ : state) {
        // A full value tree is built, the same result QJsonDocument gives, so this pair compares
        // whole-document parsing.
        const std::optional<QJsonValue> value = JsonParser::parse(backupPayload());
        if (!value || !value->isObject())
            state.SkipWithError("the payload did not parse");
        benchmark::DoNotOptimize(value);
    }
    setBytes(state, backupPayload().size());
}
BENCHMARK(BM_ParseBackupPayload_JsonParser)->Unit(benchmark::kMicrosecond);

void BM_ParseBackupPayload_QJsonDocument(benchmark::State& state)
{
    for (auto _ : state) {
        const QJsonDocument document = QJsonDocument::fromJson(backupPayload());
        if (!document.isObject())
            state.SkipWithError("the payload did not parse");
        benchmark::DoNotOptimize(document);
    }
    setBytes(state, backupPayload().size());
}
BENCHMARK(BM_ParseBackupPayload_QJsonDocument)->Unit(benchmark::kMicrosecond);

// A backup envelope as the vault writes it, sealing a payload of 7 MB (five clips of 1 MB).
const QByteArray& backupEnvelope()
{
    static const QByteArray made = [] {
        QRandomGenerator random(14);
        // Every Base64 field draws from the one seeded generator, in the order the fields are
        // built.
        const auto base64 = [&](qsizetype size) {
            return QString::fromLatin1(randomBytes(random, size).toBase64());
        };
        return VaultJson::compact(
            {{QStringLiteral("format"), QStringLiteral("rlvault")},
             {QStringLiteral("v"), 1},
             {QStringLiteral("kdf"),
              QJsonObject{{QStringLiteral("algo"), QStringLiteral("argon2id")},
                          {QStringLiteral("m"), 65536},
                          {QStringLiteral("t"), 3},
                          {QStringLiteral("p"), 4}}},
             {QStringLiteral("salt"), base64(16)},
             {QStringLiteral("box"), QJsonObject{{QStringLiteral("n"), base64(12)},
                                                 {QStringLiteral("c"), base64(7 << 20)}}}});
    }();
    return made;
}

void BM_ParseBackupEnvelope_JsonParser(benchmark::State& state)
{
    for (auto _ : state) {
        const std::optional<QJsonValue> value = JsonParser::parse(backupEnvelope());
        // Both a parse failure and a top-level value that is not an object count as errors.
        if (!value || !value->isObject())
            state.SkipWithError("the envelope did not parse");
        benchmark::DoNotOptimize(value);
    }
    setBytes(state, backupEnvelope().size());
}
BENCHMARK(BM_ParseBackupEnvelope_JsonParser)->Unit(benchmark::kMicrosecond);

void BM_ParseBackupEnvelope_QJsonDocument(benchmark::State& state)
{
    for (auto _ : state) {
        const QJsonDocument document = QJsonDocument::fromJson(backupEnvelope());
        if (!document.isObject())
            state.SkipWithError("the envelope did not parse");
        benchmark::DoNotOptimize(document);
    }
    setBytes(state, backupEnvelope().size());
}
BENCHMARK(BM_ParseBackupEnvelope_QJsonDocument)->Unit(benchmark::kMicrosecond);

} // namespace

// Supplies main, which runs every benchmark registered above.
BENCHMARK_MAIN();
