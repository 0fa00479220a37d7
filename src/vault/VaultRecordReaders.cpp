#include "vault/VaultRecordReaders.h"

#include "vault/VaultJson.h"

#include <QJsonObject>

namespace ringlore {

namespace {

std::optional<QJsonObject> recordObject(const QString& text)
{
    return VaultJson::parseObject(text.toUtf8());
}

QString idOf(const QJsonObject& record, const QString& recordId)
{
    const QJsonValue id = record.value(QLatin1StringView("id"));
    return id.isString() && !id.toString().isEmpty() ? id.toString() : recordId;
}

// The value when it is a string; the empty text for anything else or nothing.
QString textOf(const QJsonObject& record, QLatin1StringView key)
{
    return record.value(key).toString();
}

// JSON true or the number 1; everything else, the string "true" included, is not done.
bool doneOf(const QJsonObject& record)
{
    const QJsonValue done = record.value(QLatin1StringView("done"));
    if (done.isBool())
        return done.toBool();
    return done.isDouble() && done.toDouble() == 1.0;
}

// A non-empty "summary", else a string "text", else "Draft" when that is empty too.
QString summaryOf(const QJsonObject& record)
{
    QString summary = textOf(record, QLatin1StringView("summary"));
    if (summary.isEmpty())
        summary = textOf(record, QLatin1StringView("text"));
    return summary.isEmpty() ? QStringLiteral("Draft") : summary;
}

} // namespace

std::optional<std::array<QString, 4>>
VaultRecordReaders::decodeItemFields(const QString& text, const QString& recordId,
                                     QLatin1StringView secondKey, QLatin1StringView fourthKey)
{
    const std::optional<QJsonObject> record = recordObject(text);
    if (!record)
        return std::nullopt;
    return std::array<QString, 4>{idOf(*record, recordId), textOf(*record, secondKey),
                                  textOf(*record, QLatin1StringView("personRef")),
                                  textOf(*record, fourthKey)};
}

std::optional<VaultNoteItem> VaultRecordReaders::decodeNote(const QString& text,
                                                            const QString& recordId)
{
    const auto fields =
        decodeItemFields(text, recordId, QLatin1StringView("text"), QLatin1StringView("audioRef"));
    if (!fields)
        return std::nullopt;
    return VaultNoteItem{(*fields)[0], (*fields)[1], (*fields)[2], (*fields)[3]};
}

std::optional<VaultAudioItem> VaultRecordReaders::decodeAudio(const QString& text,
                                                              const QString& recordId)
{
    const auto fields =
        decodeItemFields(text, recordId, QLatin1StringView("name"), QLatin1StringView("data"));
    if (!fields)
        return std::nullopt;
    return VaultAudioItem{(*fields)[0], (*fields)[1], (*fields)[2], (*fields)[3]};
}

std::optional<VaultContactItem> VaultRecordReaders::decodeContact(const QString& text,
                                                                  const QString& recordId)
{
    const std::optional<QJsonObject> record = recordObject(text);
    if (!record)
        return std::nullopt;
    return VaultContactItem{idOf(*record, recordId), textOf(*record, QLatin1StringView("name")),
                            textOf(*record, QLatin1StringView("phone"))};
}

std::optional<VaultPromiseItem> VaultRecordReaders::decodePromise(const QString& text,
                                                                  const QString& recordId)
{
    const std::optional<QJsonObject> record = recordObject(text);
    if (!record)
        return std::nullopt;
    return VaultPromiseItem{idOf(*record, recordId), textOf(*record, QLatin1StringView("text")),
                            doneOf(*record), textOf(*record, QLatin1StringView("personRef"))};
}

std::optional<VaultDraftItem> VaultRecordReaders::decodeDraft(const QString& text,
                                                              const QString& recordId)
{
    const std::optional<QJsonObject> record = recordObject(text);
    if (!record)
        return std::nullopt;
    return VaultDraftItem{idOf(*record, recordId), summaryOf(*record)};
}

} // namespace ringlore
