#pragma once

#include "engine/Error.h"
#include "platform/ScreenGrabber.h"

#include <exception>
#include <string>

namespace app {

// The words the user reads for what the lower layers report as kinds and parameters: every
// failure of the engine, the platform and the settings file is worded here, where it is
// shown, and nowhere below.

// The text of a failure, byte for byte as the error box and the message line show it.
std::string errorText(const engine::Error& error);
// An engine::Error's text; for any other exception what it says of itself.
std::string failureText(const std::exception& error);
// Why a picture may have come out black, in a dozen characters for the message line.
std::string blackFrameText(platform::BlackFrame cause);

} // namespace app
