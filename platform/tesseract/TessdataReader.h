#pragma once

#include <string>
#include <vector>

namespace platform {

// How the recognizer's library reads its language files, named in UTF-8: on Windows the
// library's own reading takes a name in the ANSI code page, so a folder named in other letters
// would not open; elsewhere the library reads them itself (null).
using TessdataReader = bool (*)(const char* utf8Name, std::vector<char>* data);
TessdataReader tessdataReader();

} // namespace platform
