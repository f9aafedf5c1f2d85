#pragma once

#include "engine/DateTimeFormat.h"

namespace platform {

// The date and time separators of the user's locale; the built-in defaults for the C locale.
engine::FormatSettings localeFormatSettings();

} // namespace platform
