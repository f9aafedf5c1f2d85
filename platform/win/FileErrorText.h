#pragma once

#include <string>

#include <windows.h>

namespace platform {

// The system's description of a Win32 error as UTF-8, without its closing full stop and line
// break. std::system_category() would give it in the ANSI code page, which the program's
// UTF-8 messages cannot carry.
std::string fileErrorText(DWORD code);

} // namespace platform
