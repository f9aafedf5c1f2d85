#pragma once

#include "engine/DateTimeFormat.h"

class QLocale;

namespace platform {

// The separators, short date and long time of the locale Qt reports for the user; the
// built-in defaults for the C locale.
engine::FormatSettings localeFormatSettings();
// The same for a given locale; formats the formatter cannot show fully are brought to what it
// can (see engine::patternFromLocaleFormat).
engine::FormatSettings localeFormatSettings(const QLocale& locale);

} // namespace platform
