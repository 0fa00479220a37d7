#pragma once

#include <QString>

namespace ringlore {

// text without the blanks at either end: tabs and spaces of any width, not line breaks.
QString trimmedBlanks(const QString& text);

} // namespace ringlore
