#pragma once

#include "TextIndexKeeper.h"

#include "engine/DateTime.h"
#include "engine/DateTimeFormat.h"
#include "platform/ActivitySources.h"
#include "platform/Autostart.h"
#include "platform/DesktopOpener.h"
#include "platform/GlobalHotkeys.h"
#include "platform/MemoryTrimmer.h"
#include "platform/ScreenGrabber.h"
#include "platform/SystemColors.h"
#include "platform/TextPainter.h"
#include "platform/Timer.h"
#include "platform/UiDispatcher.h"
#include "support/IniHelper.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace app {

// Everything the window logic talks to besides the window itself.
struct MainServices
{
    platform::ScreenGrabber& grabber;
    platform::CursorSource& cursor;
    platform::GlobalHotkeys& hotkeys;
    platform::Autostart& autostart;
    platform::MemoryTrimmer& trimmer;
    platform::DesktopOpener& opener;
    platform::TextPainter& painter;
    engine::Clock& clock;
    platform::Timer& intervalTimer;
    platform::Timer& timeTimer;
    platform::Timer& clearMemoryTimer;
    support::IniHelper& settings;
    // Resolves stored system colours (clWindowText …) when the settings are loaded.
    platform::SystemColors& systemColors;
    // Runs on the window's thread what other threads hand back: pictures are encoded and
    // written, today's folder is cleared and the disk is asked questions off that thread.
    platform::UiDispatcher& dispatcher;
    // What the capture rules ask of the desktop just before a timed or hotkey picture.
    platform::IdleSource& idle;
    platform::LockSource& lock;
    platform::ForegroundSource& foreground;
    engine::FormatSettings format;
    std::filesystem::path executable;
    // The root folder used when the settings file has none (with its trailing separator).
    std::string defaultRoot;
    char separator = '/';
    // Free bytes on the file system of an existing folder; nullopt when it cannot be told.
    // Empty: std::filesystem::space.
    std::function<std::optional<std::uintmax_t>(const std::filesystem::path&)> freeSpace = {};
    // The text index's store and recognizer; empty: the program keeps no index.
    TextIndexServices textIndex = {};
};

} // namespace app
