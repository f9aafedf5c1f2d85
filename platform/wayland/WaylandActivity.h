#pragma once

#include "platform/ActivitySources.h"

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <string>

class QSocketNotifier;
struct wl_display;
struct wl_registry;
struct wl_seat;
struct ext_idle_notifier_v1;
struct ext_idle_notification_v1;
struct org_kde_kwin_idle;
struct org_kde_kwin_idle_timeout;
struct zwlr_foreign_toplevel_manager_v1;
struct zwlr_foreign_toplevel_handle_v1;

namespace platform {

// A connection of its own to the compositor for what it tells about the user: idle
// notifications (ext-idle-notify-v1, or KDE's older idle timeouts where that is all there is)
// and the list of windows with their states (wlroots' foreign toplevels). pump() takes in
// whatever has come, never waiting; with a QCoreApplication the event loop pumps as events
// arrive, so that a busy desktop's window titles do not pile up on the socket between
// captures (a compositor drops a client that reads too little).
class WaylandActivity
{
public:
    // Null when no compositor answers.
    static std::shared_ptr<WaylandActivity> open(const char* socket = nullptr);
    ~WaylandActivity();
    WaylandActivity(const WaylandActivity&) = delete;
    WaylandActivity& operator=(const WaylandActivity&) = delete;

    bool tellsIdle() const;
    bool tellsWindows() const { return m_toplevels != nullptr; }
    // Which idle protocol is used, for the messages: "ext_idle_notifier_v1",
    // "org_kde_kwin_idle" or empty.
    const char* idleProtocol() const;

    // Handles the events that have arrived, without waiting for more. False once the
    // compositor has gone.
    bool pump();

    // Asks to be told after `timeout` without input; zero stops asking.
    void watchIdle(std::chrono::milliseconds timeout);
    bool idle() const { return m_idle; }

    struct Toplevel
    {
        std::string title;
        std::string appId;
        bool activated = false;
    };
    // The activated window as of the last done event; null when none is.
    const Toplevel* activated() const;

    // Listener entry points.
    void addGlobal(std::uint32_t name, const char* interface, std::uint32_t version);
    void addToplevel(zwlr_foreign_toplevel_handle_v1* handle);
    void closeToplevel(zwlr_foreign_toplevel_handle_v1* handle);
    void setIdle(bool idle) { m_idle = idle; }
    Toplevel& pending(zwlr_foreign_toplevel_handle_v1* handle) { return m_windows[handle].pending; }
    void commit(zwlr_foreign_toplevel_handle_v1* handle);

private:
    explicit WaylandActivity(wl_display* display);
    bool roundTrip();
    void stopWatching();

    struct Window
    {
        Toplevel pending;
        Toplevel current;
    };

    wl_display* m_display = nullptr;
    std::unique_ptr<QSocketNotifier> m_notifier;
    wl_registry* m_registry = nullptr;
    wl_seat* m_seat = nullptr;
    ext_idle_notifier_v1* m_idleNotifier = nullptr;
    ext_idle_notification_v1* m_notification = nullptr;
    org_kde_kwin_idle* m_kdeIdle = nullptr;
    org_kde_kwin_idle_timeout* m_kdeTimeout = nullptr;
    zwlr_foreign_toplevel_manager_v1* m_toplevels = nullptr;
    std::map<zwlr_foreign_toplevel_handle_v1*, Window> m_windows;
    bool m_idle = false;
    bool m_gone = false;
};

// Idle from the compositor's idle notifications.
class WaylandIdleSource : public IdleSource
{
public:
    explicit WaylandIdleSource(std::shared_ptr<WaylandActivity> activity);
    bool available() const override { return m_activity->tellsIdle(); }
    void watch(std::chrono::milliseconds threshold) override;
    bool idle() override;

private:
    std::shared_ptr<WaylandActivity> m_activity;
};

// The activated window of the foreign-toplevel list: its title and app id; the protocol gives
// no geometry.
class WaylandForegroundSource : public ForegroundSource
{
public:
    explicit WaylandForegroundSource(std::shared_ptr<WaylandActivity> activity);
    bool available() const override { return m_activity->tellsWindows(); }
    bool tellsGeometry() const override { return false; }
    std::optional<ForegroundWindow> foreground() override;

private:
    std::shared_ptr<WaylandActivity> m_activity;
};

} // namespace platform
