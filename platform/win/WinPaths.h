#pragma once

#include <string>

namespace platform {

// The root folder for pictures when the settings file has none, with its trailing "\":
// "D:\" when drive D: is a fixed disk, else the user's Pictures folder.
std::string defaultPictureRoot();

} // namespace platform
