/*
 * Turns account failures into short log lines. httpLogText writes an HTTP status with an optional
 * error code, and logText rethrows a stored exception to choose its text by type, with Firestore
 * errors worded by their kind.
 */
#include "account/AccountLog.h"

#include "account/FirestoreError.h"

namespace ringlore {

namespace {

QString firestoreText(const FirestoreError& error)
{
    // Denied and Http both use httpLogText; Denied only adds the "refused, " prefix.
    switch (error.kind()) {
    case FirestoreError::Kind::Denied:
        return QStringLiteral("refused, ") + httpLogText(error.status(), error.code());
    case FirestoreError::Kind::Http:
        return httpLogText(error.status(), error.code());
    case FirestoreError::Kind::Network:
        return QStringLiteral("network: ") + error.message();
    case FirestoreError::Kind::NotSignedIn:
        return QStringLiteral("not signed in");
    }
    // Reached only when the kind is none of the four listed cases.
    return {};
}

} // namespace

// Warnings stay quiet unless QT_LOGGING_RULES turns them on.
Q_LOGGING_CATEGORY(lcAccount, "ringlore.account", QtCriticalMsg)

QString httpLogText(int status, const QString& code)
{
    QString text = QStringLiteral("HTTP ") + QString::number(status);
    // For example, status 403 with code "X" gives "HTTP 403 (X)", while an empty code gives just
    // "HTTP 403".
    if (!code.isEmpty())
        text += QStringLiteral(" (") + code + u')';
    return text;
}

QString logText(const std::exception_ptr& failure)
{
    try {
        // The catch clauses are tried in order, so the Firestore and JSON handlers are checked
        // before the general std::exception handler.
        std::rethrow_exception(failure);
    } catch (const FirestoreError& error) {
        return firestoreText(error);
    } catch (const JsonError& error) {
        return QStringLiteral("bad JSON: ") + error.message();
    } catch (const std::exception& error) {
        // AuthError and the lower layers' errors carry no secret in their text.
        return QString::fromUtf8(error.what());
    } catch (...) {
        return QStringLiteral("unknown failure");
    }
}

} // namespace ringlore
