/*
 * Runs the shared save: the canSave gate, the saving state, the subclass's write, and then either
 * the failure text with saveRefused or dismissRequested.
 */
#include "ui/common/EditorForm.h"

#include "records/CloudStore.h"

#include <QPointer>
#include <exception>

namespace ringlore {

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
    // The form was destroyed during the write, so nothing more is touched.
    if (!form)
        co_return;
    if (failure) {
        form->setState(false, CloudStore::describe(failure));
        emit form->saveRefused();
        co_return;
    }
    emit form->dismissRequested();
    // A dismissRequested handler may close and delete the sheet and with it this form, so the
    // pointer is checked again before saving is reset.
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
