#pragma once

#include "DateTime.h"

#include <string>
#include <string_view>

namespace engine {

// root + separator + "yyyy-MM-dd" + separator, with no separator doubled where the root
// already ends in one ("/home/u/Pictures/" gives "/home/u/Pictures/2015-12-21/"): the path
// is shown in messages.
std::string todayFolder(std::string_view root, DateTime today, char separator);

// The picture time as "HH：mm：ss" (full-width colons U+FF1A) followed by the extension.
std::string pictureFileName(DateTime pictureTime, std::string_view extension);

// Whether `name` (UTF-8) is the name of a picture this program writes: "HH：mm：ss" or the
// numbered "HH：mm：ss (n)" (n from 2) followed by ".jpg", ".png" or ".bmp" in any case.
bool isPictureFileName(std::string_view name);

} // namespace engine
