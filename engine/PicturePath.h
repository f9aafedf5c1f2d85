#pragma once

#include "DateTime.h"

#include <string>
#include <string_view>

namespace engine {

// root + separator + "yyyy-MM-dd" + separator. The root is used as given, so a root that
// already ends in the separator yields a doubled one, which file systems accept.
std::string todayFolder(std::string_view root, DateTime today, char separator);

// The picture time as "HH：mm：ss" (full-width colons U+FF1A) followed by the extension.
std::string pictureFileName(DateTime pictureTime, std::string_view extension);

} // namespace engine
