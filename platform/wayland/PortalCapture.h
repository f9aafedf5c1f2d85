#pragma once

#include "platform/PortalParent.h"
#include "platform/ScreenGrabber.h"

#include <chrono>
#include <filesystem>
#include <memory>

namespace platform {

class PortalScreenCast;

struct PortalOptions
{
    // Where the desktop's grant is kept between runs; empty: restoreTokenPath().
    std::filesystem::path tokenFile;
    // Ask for the pointer as metadata (drawn by our own blend) when the portal offers it;
    // otherwise the portal draws it into the frames.
    bool pointerAsMetadata = true;
    // How long the first grab of a stream may wait for its first frame.
    std::chrono::milliseconds firstFrameWait{ 1000 };
    // The window the desktop's share dialog is put above; none when empty.
    PortalParentSource parent;
};

// Opens a screen cast of one monitor through org.freedesktop.portal.ScreenCast on the session
// bus. Returns at once: the session is set up on the Qt event loop of the calling thread, which
// must be the thread that grabs. Needs a QCoreApplication.
std::shared_ptr<PortalScreenCast> startPortalScreenCast(PortalOptions options = {});

// The grabber and the pointer of that screen cast; both must be used on its thread.
std::unique_ptr<ScreenGrabber> makePortalScreenGrabber(std::shared_ptr<PortalScreenCast> cast);
std::unique_ptr<CursorSource> makePortalCursorSource(std::shared_ptr<PortalScreenCast> cast);

} // namespace platform
