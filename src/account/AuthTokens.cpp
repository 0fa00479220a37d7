/*
 * Converts a session to and from the compact JSON kept in the secret store, writing the expiry as
 * fractional seconds since 2001-01-01 UTC and reading it back to the millisecond.
 */
#include "account/AuthTokens.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <cmath>

namespace ringlore {

namespace {

// The reference date of the stored form.
const QDateTime& referenceDate()
{
    static const QDateTime date(QDate(2001, 1, 1), QTime(0, 0), Qt::UTC);
    return date;
}

// Far beyond any real expiry, well inside what QDateTime holds.
constexpr double maxStoredSeconds = 1e12;

} // namespace

QByteArray AuthTokens::toJson() const
{
    // An expiry 90.5 s after the reference date is written as 90.5; a double keeps millisecond
    // precision at these magnitudes.
    const double seconds =
        double(expiresAt.toMSecsSinceEpoch() - referenceDate().toMSecsSinceEpoch()) / 1000.0;
    QJsonObject o{{QStringLiteral("idToken"), idToken},
                  {QStringLiteral("refreshToken"), refreshToken},
                  {QStringLiteral("localId"), localId},
                  {QStringLiteral("expiresAt"), seconds}};
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

std::optional<AuthTokens> AuthTokens::fromJson(const QByteArray& json)
{
    const QJsonDocument doc = QJsonDocument::fromJson(json);
    if (!doc.isObject())
        return std::nullopt;
    const QJsonObject o = doc.object();
    const QJsonValue id = o.value(QLatin1String("idToken"));
    const QJsonValue refresh = o.value(QLatin1String("refreshToken"));
    const QJsonValue local = o.value(QLatin1String("localId"));
    const QJsonValue expires = o.value(QLatin1String("expiresAt"));
    // expiresAt must be a JSON number; a string, a null or a missing key rejects the whole record.
    if (!id.isString() || !refresh.isString() || !local.isString() || !expires.isDouble())
        return std::nullopt;
    const double seconds = expires.toDouble();
    // NaN, the infinities and values beyond 1e12 seconds are refused, so the milliseconds below
    // fit in qint64 and in QDateTime.
    if (!std::isfinite(seconds) || std::fabs(seconds) > maxStoredSeconds)
        return std::nullopt;
    AuthTokens t;
    t.idToken = id.toString();
    t.refreshToken = refresh.toString();
    t.localId = local.toString();
    // llround takes the nearest millisecond: 90.5 becomes 90500 ms after the reference date.
    t.expiresAt = referenceDate().addMSecs(qint64(std::llround(seconds * 1000.0)));
    return t;
}

} // namespace ringlore
