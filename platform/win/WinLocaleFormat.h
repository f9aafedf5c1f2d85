#pragma once

#include "engine/DateTimeFormat.h"

#include <windows.h>

namespace platform {

// A locale's date and time separators, short date and long time (GetLocaleInfoEx); the user's
// regional settings by default. A setting the system does not give keeps the built-in default;
// formats the formatter cannot show fully are brought to what it can (see
// engine::patternFromLocaleFormat).
engine::FormatSettings localeFormatSettings(LPCWSTR localeName = LOCALE_NAME_USER_DEFAULT);

} // namespace platform
