#pragma once

#include "DateTime.h"

#include <optional>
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

// What a picture's name says: its time of day, its number (1 for the unnumbered name) and its
// extension in lower case.
struct PictureName
{
    int hour = 0;
    int minute = 0;
    int second = 0;
    int number = 1;
    std::string extension;

    int secondOfDay() const;
    // Names are two digits each, so "25：70：99.jpg" is still a name; it is no time of day.
    bool validTime() const;
};
// The parts of a name isPictureFileName accepts; nothing for any other name.
std::optional<PictureName> parsePictureFileName(std::string_view name);

// A time of day as a user types it to jump there: "14:05", "14：05:30", "1405", "140530",
// "9:05", "9" (hours alone). The second of the day; nothing when it is no time.
std::optional<int> parseTypedTime(std::string_view text);

} // namespace engine
