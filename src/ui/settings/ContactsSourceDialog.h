#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>
#include <optional>
#include <qcoro/qcorotask.h>

namespace ringlore {

// Asks the user for the vCard file that names numbers; std::nullopt when cancelled.
QCoro::Task<std::optional<QString>> chooseContactsSource(QPointer<QWidget> parent);

} // namespace ringlore
