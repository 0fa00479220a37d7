/*
 * Builds FirestoreDoc records from the JSON documents of a listing and gives back field values for
 * writing back. fromJson takes the id from the resource name, decodes the fields through
 * FirestoreClient while collecting the typed composite fields, and keeps updateTime as the
 * service's text. rewritableField then prefers that collected JSON over the decoded map, so typed
 * values survive a write-back.
 */
#include "account/FirestoreDoc.h"

#include "account/FirestoreClient.h"

namespace ringlore {

FirestoreDoc FirestoreDoc::fromJson(const QJsonObject& document)
{
    FirestoreDoc doc;
    const QJsonValue name = document.value(QLatin1String("name"));
    // A missing or non-string name gives an empty id rather than failing.
    doc.id = name.isString() ? idFromName(name.toString()) : QString();
    doc.fields = FirestoreClient::decodeFields(document.value(QLatin1String("fields")).toObject(),
                                               doc.typedComposites);
    const QJsonValue updateTime = document.value(QLatin1String("updateTime"));
    if (updateTime.isString())
        doc.updateTime = updateTime.toString();
    return doc;
}

// The last non-empty piece of the name split at "/"; the name itself when it has none.
QString FirestoreDoc::idFromName(const QString& name)
{
    qsizetype end = name.size();
    // Trailing slashes are skipped first: for "a/b/items/abc/" end stops before the last slash,
    // lastIndexOf finds the slash before "abc", and the id is "abc". A name without a slash is
    // returned whole, and one made only of slashes is returned unchanged.
    while (end > 0 && name.at(end - 1) == u'/')
        --end;
    if (end == 0)
        return name;
    const qsizetype start = name.lastIndexOf(u'/', end - 1) + 1;
    return name.mid(start, end - start);
}

std::optional<PlainValue> FirestoreDoc::rewritableField(const QString& name) const
{
    // A field listed in typedComposites is decoded again from its JSON with types kept, since its
    // entry in fields has those values as text or left out.
    const auto listed = typedComposites.constFind(name);
    if (listed != typedComposites.constEnd())
        return FirestoreClient::decodeKeepingTypes(*listed);
    const auto field = fields.find(name);
    if (field == fields.end())
        return std::nullopt;
    return field->second;
}

} // namespace ringlore
