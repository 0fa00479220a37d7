#pragma once

#include "calls/PendingCall.h"
#include "calls/RawCallRow.h"

#include <QDateTime>
#include <QString>
#include <vector>

namespace ringlore::test {

// A call row as the call history holds it, built fact by fact; a fact not given keeps
// RawCallRow's default (zero or empty):
//     RawCallRow row = CallRowBuilder(7).id("CALL-1").at(when).originated(1).duration(65);
class CallRowBuilder {
public:
    explicit CallRowBuilder(qint64 pk = 0) { m_row.pk = pk; }

    CallRowBuilder& id(const QString& uniqueID)
    {
        m_row.uniqueID = uniqueID;
        return *this;
    }
    CallRowBuilder& at(const QDateTime& when) { return appleDate(referenceSecondsFromDate(when)); }
    CallRowBuilder& appleDate(double seconds)
    {
        m_row.appleDate = seconds;
        return *this;
    }
    CallRowBuilder& originated(int value)
    {
        m_row.originated = value;
        return *this;
    }
    CallRowBuilder& answered(int value)
    {
        m_row.answered = value;
        return *this;
    }
    CallRowBuilder& duration(double seconds)
    {
        m_row.duration = seconds;
        return *this;
    }
    CallRowBuilder& address(const QString& address)
    {
        m_row.address = address;
        return *this;
    }

    operator RawCallRow() const { return m_row; }

private:
    RawCallRow m_row;
};

// A call 65 s long, outgoing to +1 (415) 555-0100, placed at 2024-05-01T11:00:00Z.
inline RawCallRow outgoingCall()
{
    return CallRowBuilder(7)
        .id(QStringLiteral("CALL-1"))
        .appleDate(736254000)
        .originated(1)
        .duration(65)
        .address(QStringLiteral("+1 (415) 555-0100"));
}

// The pks of rows, in their order.
inline std::vector<qint64> pks(const std::vector<RawCallRow>& rows)
{
    std::vector<qint64> out;
    for (const RawCallRow& row : rows)
        out.push_back(row.pk);
    return out;
}

} // namespace ringlore::test
