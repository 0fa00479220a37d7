#include "ui/common/EditorForm.h"

#include "account/FirestoreError.h"

#include <QPointer>
#include <exception>

namespace ringlore {

namespace {

QString describe(const std::exception_ptr& error)
{
    try {
        std::rethrow_exception(error);
    } catch (const FirestoreError& e) {
        return e.errorDescription();
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("Unknown error");
    }
}

} // namespace

EditorForm::EditorForm(CloudStore& store, QObject* parent) : QObject(parent), m_store(store) {}

QCoro::Task<void> EditorForm::save()
{
    if (!canSave())
        co_return;
    // The sheet may close while the write runs: after the wait, only the guarded pointer.
    const QPointer<EditorForm> form(this);
    setState(true, std::nullopt);
    std::exception_ptr failure;
    try {
        co_await write();
    } catch (...) {
        failure = std::current_exception();
    }
    if (!form)
        co_return;
    if (failure) {
        form->setState(false, describe(failure));
        co_return;
    }
    emit form->dismissRequested();
    if (form)
        form->setState(false, std::nullopt);
}

void EditorForm::setState(bool saving, std::optional<QString> error)
{
    m_saving = saving;
    m_error = std::move(error);
    emit changed();
}

} // namespace ringlore
