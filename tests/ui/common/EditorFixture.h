#pragma once

#include "records/CloudStoreFixture.h"

#include <QJsonObject>
#include <vector>

namespace ringlore::test {

// A store over the fake backend with a fixed clock, and helpers for the editors' writes.
class EditorFixture : public CloudStoreFixture {
protected:
    static CloudPerson person(const QString& id, const QString& name, const QString& phone = {})
    {
        CloudPerson p;
        p.id = id;
        p.preferredName = name;
        if (!phone.isEmpty())
            p.phones.append(LabeledEntry{phone, std::nullopt});
        return p;
    }

    static QJsonObject personDocument(const QString& name, const QString& phone = {})
    {
        QJsonObject fields{{"preferredName", text(name)}};
        if (!phone.isEmpty())
            fields.insert("phones", array({text(phone)}));
        return fields;
    }

    // The PATCH requests received from request number first (counted from 0) on.
    std::vector<FakeRequest> writesFrom(int first) const
    {
        std::vector<FakeRequest> found;
        for (const FakeRequest& r : requestsFrom(first)) {
            if (r.method == "PATCH")
                found.push_back(r);
        }
        return found;
    }

    // The fields of the one document the writes since first created in collection.
    QJsonObject writtenDocument(const QString& collection, int first) const
    {
        const std::vector<FakeRequest> writes = writesFrom(first);
        if (writes.size() != 1)
            return {};
        return stored(collection, writes[0].pathSegments.last());
    }

    // Holds the next request's answer until backend.releaseHeld().
    void holdNextRequest() { backend.scriptFault(backend.requestCount() + 1, FakeFault::held()); }
    void failNextRequest(int status, const QByteArray& body = {})
    {
        backend.scriptFault(backend.requestCount() + 1, FakeFault::answer(status, body));
    }
};

// Suites whose cases sit in more than one screen's folder: one fixture type each.
class EditorTest : public EditorFixture {};
class DetailContentTest : public EditorFixture {};

} // namespace ringlore::test
