#include "account/FirestoreDoc.h"

#include "account/FirestoreClient.h"

namespace ringlore {

namespace {

// The last non-empty piece of the name split at "/"; the name itself when it has none.
QString lastNamePiece(const QString& name)
{
    qsizetype end = name.size();
    while (end > 0 && name.at(end - 1) == u'/')
        --end;
    if (end == 0)
        return name;
    const qsizetype start = name.lastIndexOf(u'/', end - 1) + 1;
    return name.mid(start, end - start);
}

} // namespace

FirestoreDoc FirestoreDoc::fromJson(const QJsonObject& document)
{
    FirestoreDoc doc;
    const QJsonValue name = document.value(QLatin1String("name"));
    doc.id = name.isString() ? lastNamePiece(name.toString()) : QString();
    doc.fields = FirestoreClient::decodeFields(document.value(QLatin1String("fields")).toObject());
    const QJsonValue updateTime = document.value(QLatin1String("updateTime"));
    if (updateTime.isString())
        doc.updateTime = updateTime.toString();
    return doc;
}

} // namespace ringlore
