/*
 * Builds the Firestore client's errors and their user-facing text. Each factory fixes the kind,
 * the status and the not-found flag. The constructor hands std::runtime_error the same text that
 * errorDescription gives later, so what() and errorDescription() agree.
 */
#include "account/FirestoreError.h"

namespace ringlore {

namespace {

QString describe(FirestoreError::Kind kind, int status, const QString& message)
{
    switch (kind) {
    case FirestoreError::Kind::Denied:
        return QStringLiteral("Access denied: ") + message;
    case FirestoreError::Kind::Http:
        return QStringLiteral("HTTP ") + QString::number(status) + QStringLiteral(": ") + message;
    case FirestoreError::Kind::Network:
        return message;
    case FirestoreError::Kind::NotSignedIn:
        return QStringLiteral("Not signed in.");
    }
    // Reached only for a Kind value outside the enumerators, which then gives empty text.
    return {};
}

} // namespace

FirestoreError::FirestoreError(Kind kind, int status, QString message, QString code, bool notFound)
    : std::runtime_error(describe(kind, status, message).toStdString()), m_kind(kind),
      m_status(status), m_message(std::move(message)), m_code(std::move(code)), m_notFound(notFound)
{
}

FirestoreError FirestoreError::denied(int status, const QString& message, const QString& code)
{
    return FirestoreError(Kind::Denied, status, message, code);
}

FirestoreError FirestoreError::http(int status, const QString& message, const QString& code)
{
    return FirestoreError(Kind::Http, status, message, code);
}

FirestoreError FirestoreError::notFound(const QString& message, const QString& code)
{
    // The kind stays Http with status 404, so it is described like any other HTTP error; only
    // isNotFound() tells it apart from http(404, ...).
    return FirestoreError(Kind::Http, 404, message, code, true);
}

FirestoreError FirestoreError::network(const QString& message)
{
    // Network and NotSignedIn errors carry status 0, and NotSignedIn takes no message because its
    // text is fixed.
    return FirestoreError(Kind::Network, 0, message);
}

FirestoreError FirestoreError::notSignedIn()
{
    return FirestoreError(Kind::NotSignedIn, 0, {});
}

QString FirestoreError::errorDescription() const
{
    return describe(m_kind, m_status, m_message);
}

} // namespace ringlore
