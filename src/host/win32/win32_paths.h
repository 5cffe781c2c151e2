// How Windows names files, as the Windows program goes by it. No Windows
// header: the native tests' doubles stand for the Windows program by these
// same functions.
#pragma once

#include "text.h"

namespace win32 {

// "\" between a folder's name and what it holds.
constexpr char16_t PathSeparator() { return u'\\'; }

// Names match without regard to case.
constexpr bool PathsIgnoreCase() { return true; }

// A drive letter followed by ":\", or a UNC path: "\Face.ini", what an
// unknown folder gives, would land at the root of the current drive.
bool IsFullPath(const language::Text& path);

}  // namespace win32
