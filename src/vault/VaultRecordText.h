#pragma once

#include <QLatin1StringView>
#include <QString>
#include <initializer_list>
#include <utility>

namespace ringlore {

// The texts of the records this program writes: compact JSON objects, members in the order
// given.
class VaultRecordText {
public:
    // {"name":value,...} with each value a JSON text.
    static QString built(std::initializer_list<std::pair<QLatin1StringView, QString>> members);
    // {"id","text"}.
    static QString note(const QString& id, const QString& text);
};

} // namespace ringlore
