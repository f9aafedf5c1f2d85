#pragma once

#include "Autostart.h"
#include "DesktopOpener.h"
#include "GlobalHotkeys.h"
#include "MemoryTrimmer.h"
#include "ScreenGrabber.h"
#include "SystemColors.h"

#include <map>
#include <string>

namespace platform {

// Stand-ins used when the OS service cannot start (no display): each does nothing and reports
// failure the way its interface describes.

class NullScreenGrabber : public ScreenGrabber
{
public:
    ScreenRect primaryRect() override { return {}; }
    // Always throws engine::Error (ScreenUnreadable).
    GrabbedFrame grab() override;
};

class NullCursorSource : public CursorSource
{
public:
    bool current(engine::CursorImage&) override { return false; }
};

class NullGlobalHotkeys : public ImmediateGlobalHotkeys
{
public:
    int addAtom(const HotkeyName& name) override;
    Result registerNow(int, int) override { return Result::Failed; }
    void unregisterHotkey(int) override {}
    void unregisterAll() override {}
    int eventDescriptor() const override { return -1; }
    void dispatchPending() override {}

private:
    std::map<std::string, int, std::less<>> m_atoms;
};

class NullAutostart : public Autostart
{
public:
    bool enable(const std::filesystem::path&) override { return false; }
    bool disable() override { return false; }
};

class NullMemoryTrimmer : public MemoryTrimmer
{
public:
    void trim() override {}
};

class NullDesktopOpener : public DesktopOpener
{
public:
    void openFolder(const std::string&) override {}
    void openFile(const std::string&) override {}
    void showInFolder(const std::string&) override {}
};

// Black for every index.
class NullSystemColors : public SystemColors
{
public:
    engine::Color color(int) override { return 0; }
};

} // namespace platform
