#pragma once

#include <QString>

namespace ringlore::vaultui {

// Whether anything is left once spaces and tabs (of any width) are taken from both ends;
// line breaks count as content.
bool hasContentBesidesBlanks(const QString& text);

// Whether anything is left once spaces, tabs and line breaks are taken from both ends.
bool hasContentBesidesBlanksAndLineBreaks(const QString& text);

} // namespace ringlore::vaultui
