#pragma once

#include "account/FirestoreDoc.h"
#include "account/PlainValue.h"

#include <QLatin1StringView>
#include <optional>

namespace ringlore {

// The fields of one listed document, each decoded when it is asked for by its name (ASCII).
class ListedFields {
public:
    // The field's value as FirestoreDoc::fields holds it; none when there is no such field.
    virtual std::optional<PlainValue> value(QLatin1StringView name) const = 0;
    // The field's value as FirestoreDoc::rewritableField gives it.
    virtual std::optional<PlainValue> rewritable(QLatin1StringView name) const = 0;

protected:
    ~ListedFields() = default;
};

// The fields of a document decoded whole.
class DecodedFields final : public ListedFields {
public:
    explicit DecodedFields(const FirestoreDoc& doc) : m_doc(doc) {}

    std::optional<PlainValue> value(QLatin1StringView name) const override;
    std::optional<PlainValue> rewritable(QLatin1StringView name) const override;

private:
    const FirestoreDoc& m_doc;
};

} // namespace ringlore
