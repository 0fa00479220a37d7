#pragma once

#include <QString>
#include <QStringList>
#include <stdexcept>

namespace ringlore {

// Failures of the call history reader, with their user-facing description.
class ReaderError : public std::runtime_error {
public:
    enum class Kind { CannotOpen, Query, SchemaChanged };

    static ReaderError cannotOpen(const QString& message);
    static ReaderError query(const QString& message);
    static ReaderError schemaChanged(const QStringList& missing);

    Kind kind() const { return m_kind; }
    QString message() const { return m_message; } // the SQLite text, for the first two kinds
    QStringList missing() const { return m_missing; }
    QString description() const;

private:
    ReaderError(Kind kind, QString message, QStringList missing);

    Kind m_kind;
    QString m_message;
    QStringList m_missing;
};

} // namespace ringlore
