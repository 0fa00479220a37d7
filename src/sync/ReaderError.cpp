/*
 * Builds the call history reader's exceptions, one factory per kind. Each keeps the kind, the
 * message and the missing names beside the text. Both the std::runtime_error text and
 * description() come from describe, so what() and description() give the same words.
 */
#include "sync/ReaderError.h"

namespace ringlore {

namespace {

QString describe(ReaderError::Kind kind, const QString& message, const QStringList& missing)
{
    switch (kind) {
    case ReaderError::Kind::CannotOpen:
        return QStringLiteral("Cannot open call history: ") + message;
    case ReaderError::Kind::Query:
        return QStringLiteral("Call history query failed: ") + message;
    case ReaderError::Kind::SchemaChanged:
        // For example, missing {"a", "b"} reads "(missing: a, b)".
        return QStringLiteral("Call history schema changed (missing: ") +
               missing.join(QStringLiteral(", ")) +
               QStringLiteral("). Please update Ringlore Mac.");
    }
    // Reached only for a value outside the enum, which gives empty text.
    return {};
}

} // namespace

// The base is built first, from the parameters, before they are moved into the members.
ReaderError::ReaderError(Kind kind, QString message, QStringList missing)
    : std::runtime_error(describe(kind, message, missing).toStdString()), m_kind(kind),
      m_message(std::move(message)), m_missing(std::move(missing))
{
}

ReaderError ReaderError::cannotOpen(const QString& message)
{
    return ReaderError(Kind::CannotOpen, message, {});
}

ReaderError ReaderError::query(const QString& message)
{
    return ReaderError(Kind::Query, message, {});
}

ReaderError ReaderError::schemaChanged(const QStringList& missing)
{
    // A schema change carries no message, only the missing names.
    return ReaderError(Kind::SchemaChanged, {}, missing);
}

QString ReaderError::description() const
{
    return describe(m_kind, m_message, m_missing);
}

} // namespace ringlore
