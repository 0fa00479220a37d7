#include "vault/VaultRecordReaders.h"

#include "platform/JsonParser.h"

#include <algorithm>
#include <vector>

namespace ringlore {

namespace {

// The members of one record object, each read only when asked for: a record may carry a
// large value (an audio clip's data) that is read once, straight into its text. The members
// are views into the record's text, kept in one vector per thread that every record reuses.
class Record {
public:
    static std::optional<Record> read(QByteArrayView text)
    {
        thread_local std::vector<JsonParser::MemberText> members;
        if (!JsonParser::memberTexts(text, members))
            return std::nullopt;
        return Record(members);
    }

    // The value text of the last member of that name (the one JSON readers take).
    std::optional<QByteArrayView> value(QLatin1StringView key) const
    {
        for (auto it = m_members.rbegin(); it != m_members.rend(); ++it)
            if (JsonParser::nameIs(it->name, key))
                return it->value;
        return std::nullopt;
    }

    // The value when it is a string; the empty text for anything else or nothing.
    QString text(QLatin1StringView key) const
    {
        const std::optional<QByteArrayView> found = value(key);
        if (!found)
            return QString();
        // The text was checked: a string without escapes is its own content.
        if (found->startsWith('"') && !found->contains('\\'))
            return QString::fromUtf8(found->sliced(1, found->size() - 2));
        return JsonParser::stringValue(*found).value_or(QString());
    }

    // The same as UTF-8 bytes.
    QByteArray bytes(QLatin1StringView key) const
    {
        const std::optional<QByteArrayView> found = value(key);
        return found ? JsonParser::utf8StringValue(*found).value_or(QByteArray()) : QByteArray();
    }

    QString id(const QString& recordId) const
    {
        // Mostly the record id itself, which the item then shares.
        const std::optional<QByteArrayView> found = value(QLatin1StringView("id"));
        if (found && found->size() == recordId.size() + 2 && found->startsWith('"') &&
            std::all_of(found->begin(), found->end(),
                        [](char c) { return c != '\\' && static_cast<unsigned char>(c) < 0x80; }) &&
            QLatin1StringView(found->sliced(1, recordId.size())) == recordId)
            return recordId;
        const QString id = text(QLatin1StringView("id"));
        return id.isEmpty() ? recordId : id;
    }

    // JSON true or the number 1; everything else, the string "true" included, is not done.
    bool done() const
    {
        const std::optional<QByteArrayView> found = value(QLatin1StringView("done"));
        const QJsonValue done =
            found ? JsonParser::parse(*found).value_or(QJsonValue()) : QJsonValue();
        if (done.isBool())
            return done.toBool();
        return done.isDouble() && done.toDouble() == 1.0;
    }

private:
    explicit Record(const std::vector<JsonParser::MemberText>& members) : m_members(members) {}

    const std::vector<JsonParser::MemberText>& m_members;
};

// A non-empty "summary", else a string "text", else "Draft" when that is empty too.
QString summaryOf(const Record& record)
{
    QString summary = record.text(QLatin1StringView("summary"));
    if (summary.isEmpty())
        summary = record.text(QLatin1StringView("text"));
    return summary.isEmpty() ? QStringLiteral("Draft") : summary;
}

} // namespace

std::optional<std::array<QString, 4>>
VaultRecordReaders::decodeItemFields(QByteArrayView text, const QString& recordId,
                                     QLatin1StringView secondKey, QLatin1StringView fourthKey)
{
    const std::optional<Record> record = Record::read(text);
    if (!record)
        return std::nullopt;
    return std::array<QString, 4>{record->id(recordId), record->text(secondKey),
                                  record->text(QLatin1StringView("personRef")),
                                  record->text(fourthKey)};
}

std::optional<VaultNoteItem> VaultRecordReaders::decodeNote(QByteArrayView text,
                                                            const QString& recordId)
{
    const auto fields =
        decodeItemFields(text, recordId, QLatin1StringView("text"), QLatin1StringView("audioRef"));
    if (!fields)
        return std::nullopt;
    return VaultNoteItem{(*fields)[0], (*fields)[1], (*fields)[2], (*fields)[3]};
}

std::optional<VaultAudioItem> VaultRecordReaders::decodeAudio(QByteArrayView text,
                                                              const QString& recordId)
{
    const std::optional<Record> record = Record::read(text);
    if (!record)
        return std::nullopt;
    return VaultAudioItem{record->id(recordId), record->text(QLatin1StringView("name")),
                          record->text(QLatin1StringView("personRef")),
                          record->bytes(QLatin1StringView("data"))};
}

std::optional<VaultContactItem> VaultRecordReaders::decodeContact(QByteArrayView text,
                                                                  const QString& recordId)
{
    const std::optional<Record> record = Record::read(text);
    if (!record)
        return std::nullopt;
    return VaultContactItem{record->id(recordId), record->text(QLatin1StringView("name")),
                            record->text(QLatin1StringView("phone"))};
}

std::optional<VaultPromiseItem> VaultRecordReaders::decodePromise(QByteArrayView text,
                                                                  const QString& recordId)
{
    const std::optional<Record> record = Record::read(text);
    if (!record)
        return std::nullopt;
    return VaultPromiseItem{record->id(recordId), record->text(QLatin1StringView("text")),
                            record->done(), record->text(QLatin1StringView("personRef"))};
}

std::optional<VaultDraftItem> VaultRecordReaders::decodeDraft(QByteArrayView text,
                                                              const QString& recordId)
{
    const std::optional<Record> record = Record::read(text);
    if (!record)
        return std::nullopt;
    return VaultDraftItem{record->id(recordId), summaryOf(*record)};
}

} // namespace ringlore
