#pragma once

#include <QString>
#include <optional>

namespace ringlore {

// One row of the call history's ZCALLRECORD table; identified by pk.
struct RawCallRow {
    qint64 pk = 0;
    QString uniqueID;
    double appleDate = 0; // seconds since 2001-01-01 00:00:00 UTC
    int originated = 0;
    int answered = 0;
    double duration = 0; // seconds
    QString address;
    std::optional<QString> countryCode;

    bool operator==(const RawCallRow&) const = default;
};

} // namespace ringlore
