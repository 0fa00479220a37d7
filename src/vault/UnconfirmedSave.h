#pragma once

#include <QString>

namespace ringlore::UnconfirmedSave {

// What a save says when its file was replaced but the disk did not confirm the flush.
inline const QString text =
    QStringLiteral("Saved, but the disk did not confirm it: a power cut could undo this change.");

} // namespace ringlore::UnconfirmedSave
