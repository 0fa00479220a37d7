#pragma once

#include <QObject>
#include <QString>
#include <optional>
#include <qcoro/qcorotask.h>

namespace ringlore {

class CloudStore;

// The save sequence the editor sheets share. Save sets saving and clears the error, awaits
// the editor's store operation with the input as it stands at that moment, and then either
// asks for the sheet to be dismissed (before saving is reset) or shows the failure (set
// before saving is reset). The operation always runs to its end, reload included, even when
// the sheet is closed and this object destroyed meanwhile; it then touches nothing here.
class EditorForm : public QObject {
    Q_OBJECT

public:
    // One entry of a picker: the text shown and the value stored.
    struct Choice {
        QString label;
        QString value;
    };

    bool saving() const { return m_saving; }
    std::optional<QString> error() const { return m_error; }
    // Save's enable rule: no save running and nothing refused in the editor's input.
    bool canSave() const { return !m_saving && !inputRefusal(); }
    // Why the input cannot be saved as it stands, in a sentence; nothing when it can.
    virtual std::optional<QString> inputRefusal() const = 0;

    // Does nothing unless canSave().
    QCoro::Task<void> save();

signals:
    void changed(); // an input, saving or the error was assigned
    void dismissRequested();
    void saveRefused(); // a save ended with the failure shown

protected:
    EditorForm(CloudStore& store, QObject* parent);

    CloudStore& store() const { return m_store; }
    // Starts the store operation with copies of the current input.
    virtual QCoro::Task<void> write() = 0;

private:
    void setState(bool saving, std::optional<QString> error);

    CloudStore& m_store;
    bool m_saving = false;
    std::optional<QString> m_error;
};

} // namespace ringlore
