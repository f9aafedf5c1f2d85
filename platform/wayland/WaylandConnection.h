#pragma once

#include "platform/ScreenGrabber.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

struct wl_display;
struct wl_registry;
struct wl_shm;
struct wl_output;
struct zxdg_output_manager_v1;
struct zxdg_output_v1;
struct zwlr_screencopy_manager_v1;

namespace platform {

// One monitor as the compositor describes it.
struct WaylandOutput
{
    std::uint32_t global = 0;
    wl_output* output = nullptr;
    zxdg_output_v1* xdgOutput = nullptr;
    // wl_output 4 or xdg-output 2 give it ("HDMI-A-1", "HEADLESS-1"); empty before that.
    std::string name;
    // Its place and size in the desktop's logical coordinates: xdg-output's when offered,
    // otherwise wl_output's position and current mode divided by the scale.
    ScreenRect logical;

    // What wl_output says, kept until xdg-output speaks.
    int geometryX = 0;
    int geometryY = 0;
    int modeWidth = 0;
    int modeHeight = 0;
    int scale = 1;
    bool xdgPosition = false;
    bool xdgSize = false;

    void updateLogical();
};

// A client connection of our own to the Wayland compositor (not Qt's), with the globals the
// screen grab needs. Events are only read inside sync() and dispatchUntil(), on the calling
// thread; failures throw engine::Error.
class WaylandConnection
{
public:
    // Null when no compositor answers (WAYLAND_DISPLAY names no socket, or none is set).
    static std::unique_ptr<WaylandConnection> open(const char* socket = nullptr);
    ~WaylandConnection();
    WaylandConnection(const WaylandConnection&) = delete;
    WaylandConnection& operator=(const WaylandConnection&) = delete;

    wl_display* display() const { return m_display; }
    wl_shm* shm() const { return m_shm; }
    zwlr_screencopy_manager_v1* screencopy() const { return m_screencopy; }
    std::uint32_t screencopyVersion() const { return m_screencopyVersion; }

    // The monitors in the order the compositor announced them; monitors that come and go
    // show up after the next sync().
    const std::vector<std::unique_ptr<WaylandOutput>>& outputs() const { return m_outputs; }

    // Round trips until every event the compositor sent before has been handled, including
    // what newly announced monitors say about themselves.
    void sync();
    // Handles events until done() holds. False when the time ran out first.
    bool dispatchUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout);

    // How long sync() and a grab wait for the compositor.
    static constexpr std::chrono::milliseconds timeout{ 5000 };

    // The registry's listener.
    static void onGlobalThunk(void* data,
                              wl_registry* registry,
                              std::uint32_t name,
                              const char* interface,
                              std::uint32_t version);
    static void onGlobalRemoveThunk(void* data, wl_registry* registry, std::uint32_t name);

private:
    explicit WaylandConnection(wl_display* display);
    void addGlobal(std::uint32_t name, const char* interface, std::uint32_t version);
    void removeGlobal(std::uint32_t global);
    void describeOutput(WaylandOutput& output);
    void roundTrip();
    [[noreturn]] void fail();

    wl_display* m_display = nullptr;
    wl_registry* m_registry = nullptr;
    wl_shm* m_shm = nullptr;
    zxdg_output_manager_v1* m_xdgOutputs = nullptr;
    zwlr_screencopy_manager_v1* m_screencopy = nullptr;
    std::uint32_t m_screencopyVersion = 0;
    std::vector<std::unique_ptr<WaylandOutput>> m_outputs;
    // Counts monitors (and the xdg-output manager) as they are announced.
    std::size_t m_outputsAdded = 0;
};

} // namespace platform
