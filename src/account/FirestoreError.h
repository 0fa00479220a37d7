#pragma once

#include <QString>
#include <stdexcept>

namespace ringlore {

// Failures of the Firestore client, each with the text shown to the user.
class FirestoreError : public std::runtime_error {
public:
    enum class Kind { Denied, Http, Network, NotSignedIn };

    // code: the service's name for the error ("PERMISSION_DENIED"), empty when it gave none.
    static FirestoreError denied(int status, const QString& message, const QString& code = {});
    static FirestoreError http(int status, const QString& message, const QString& code = {});
    // Firestore's own NOT_FOUND: what the request needed (the document a masked write
    // changes) does not exist. Described and logged as the HTTP 404 it came as; a 404 of any
    // other source (a proxy's page, a refused URL) is an http() error.
    static FirestoreError notFound(const QString& message, const QString& code);
    static FirestoreError network(const QString& message);
    static FirestoreError notSignedIn();

    Kind kind() const { return m_kind; }
    int status() const { return m_status; } // the HTTP status, for Http and Denied (else 0)
    QString message() const { return m_message; }
    QString code() const { return m_code; }
    bool isNotFound() const { return m_notFound; }
    QString errorDescription() const; // the user-facing text

    bool operator==(const FirestoreError& other) const
    {
        return m_kind == other.m_kind && m_status == other.m_status &&
               m_message == other.m_message && m_code == other.m_code &&
               m_notFound == other.m_notFound;
    }

private:
    FirestoreError(Kind kind, int status, QString message, QString code = {},
                   bool notFound = false);

    Kind m_kind;
    int m_status;
    QString m_message;
    QString m_code;
    bool m_notFound;
};

// The JSON reader or writer failed: a 2xx listing body that is not JSON at all, or a patch
// body that cannot be written (a non-finite double). Shown with its own text.
class JsonError : public std::runtime_error {
public:
    explicit JsonError(const QString& message)
        : std::runtime_error(message.toStdString()), m_message(message)
    {
    }
    QString message() const { return m_message; }

private:
    QString m_message;
};

} // namespace ringlore
