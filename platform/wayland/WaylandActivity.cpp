#include "WaylandActivity.h"

#include "ext-idle-notify-v1-client-protocol.h"
#include "kde-idle-client-protocol.h"
#include "wlr-foreign-toplevel-management-unstable-v1-client-protocol.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <wayland-client.h>

#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace platform {

namespace {

void onGlobal(void* data,
              wl_registry*,
              std::uint32_t name,
              const char* interface,
              std::uint32_t version)
{
    static_cast<WaylandActivity*>(data)->addGlobal(name, interface, version);
}

void onGlobalRemove(void*, wl_registry*, std::uint32_t) {}

const wl_registry_listener registryListener = { onGlobal, onGlobalRemove };

void onIdled(void* data, ext_idle_notification_v1*)
{
    static_cast<WaylandActivity*>(data)->setIdle(true);
}

void onResumed(void* data, ext_idle_notification_v1*)
{
    static_cast<WaylandActivity*>(data)->setIdle(false);
}

const ext_idle_notification_v1_listener notificationListener = { onIdled, onResumed };

void onKdeIdle(void* data, org_kde_kwin_idle_timeout*)
{
    static_cast<WaylandActivity*>(data)->setIdle(true);
}

void onKdeResumed(void* data, org_kde_kwin_idle_timeout*)
{
    static_cast<WaylandActivity*>(data)->setIdle(false);
}

const org_kde_kwin_idle_timeout_listener kdeTimeoutListener = { onKdeIdle, onKdeResumed };

void onTitle(void* data, zwlr_foreign_toplevel_handle_v1* handle, const char* title)
{
    static_cast<WaylandActivity*>(data)->pending(handle).title = title;
}

void onAppId(void* data, zwlr_foreign_toplevel_handle_v1* handle, const char* appId)
{
    static_cast<WaylandActivity*>(data)->pending(handle).appId = appId;
}

void onOutputEnter(void*, zwlr_foreign_toplevel_handle_v1*, wl_output*) {}
void onOutputLeave(void*, zwlr_foreign_toplevel_handle_v1*, wl_output*) {}

void onState(void* data, zwlr_foreign_toplevel_handle_v1* handle, wl_array* states)
{
    bool activated = false;
    const auto* state = static_cast<const std::uint32_t*>(states->data);
    for (std::size_t i = 0; i < states->size / sizeof(std::uint32_t); ++i) {
        activated = activated || state[i] == ZWLR_FOREIGN_TOPLEVEL_HANDLE_V1_STATE_ACTIVATED;
    }
    static_cast<WaylandActivity*>(data)->pending(handle).activated = activated;
}

void onDone(void* data, zwlr_foreign_toplevel_handle_v1* handle)
{
    static_cast<WaylandActivity*>(data)->commit(handle);
}

void onClosed(void* data, zwlr_foreign_toplevel_handle_v1* handle)
{
    static_cast<WaylandActivity*>(data)->closeToplevel(handle);
}

void onParent(void*, zwlr_foreign_toplevel_handle_v1*, zwlr_foreign_toplevel_handle_v1*) {}

const zwlr_foreign_toplevel_handle_v1_listener handleListener = {
    onTitle, onAppId, onOutputEnter, onOutputLeave, onState, onDone, onClosed, onParent,
};

void onToplevel(void* data, zwlr_foreign_toplevel_manager_v1*, zwlr_foreign_toplevel_handle_v1* h)
{
    static_cast<WaylandActivity*>(data)->addToplevel(h);
}

void onFinished(void*, zwlr_foreign_toplevel_manager_v1*) {}

const zwlr_foreign_toplevel_manager_v1_listener managerListener = { onToplevel, onFinished };

} // namespace

std::shared_ptr<WaylandActivity> WaylandActivity::open(const char* socket)
{
    wl_display* display = wl_display_connect(socket);
    if (display == nullptr) {
        return nullptr;
    }
    std::shared_ptr<WaylandActivity> activity(new WaylandActivity(display));
    // The first round trip brings the globals, the second what the windows listed on binding
    // say about themselves.
    if (!activity->roundTrip() || !activity->roundTrip()) {
        return nullptr;
    }
    if (QCoreApplication::instance() != nullptr) {
        activity->m_notifier =
            std::make_unique<QSocketNotifier>(wl_display_get_fd(display), QSocketNotifier::Read);
        WaylandActivity* self = activity.get();
        QObject::connect(
            activity->m_notifier.get(), &QSocketNotifier::activated, [self] { self->pump(); });
    }
    return activity;
}

WaylandActivity::WaylandActivity(wl_display* display)
    : m_display(display)
{
    m_registry = wl_display_get_registry(m_display);
    wl_registry_add_listener(m_registry, &registryListener, this);
}

WaylandActivity::~WaylandActivity()
{
    m_notifier.reset();
    stopWatching();
    for (const auto& window : m_windows) {
        zwlr_foreign_toplevel_handle_v1_destroy(window.first);
    }
    if (m_toplevels != nullptr) {
        zwlr_foreign_toplevel_manager_v1_stop(m_toplevels);
        // Has no destructor request: the compositor ends it (its finished event), the proxy
        // is ours to free.
        zwlr_foreign_toplevel_manager_v1_destroy(m_toplevels);
    }
    if (m_idleNotifier != nullptr) {
        ext_idle_notifier_v1_destroy(m_idleNotifier);
    }
    if (m_kdeIdle != nullptr) {
        org_kde_kwin_idle_destroy(m_kdeIdle);
    }
    if (m_seat != nullptr) {
        wl_seat_destroy(m_seat);
    }
    wl_registry_destroy(m_registry);
    wl_display_flush(m_display);
    wl_display_disconnect(m_display);
}

void WaylandActivity::addGlobal(std::uint32_t name, const char* interface, std::uint32_t version)
{
    const auto bind = [&](const wl_interface& kind, std::uint32_t highest) {
        return wl_registry_bind(m_registry, name, &kind, std::min(version, highest));
    };
    if (std::strcmp(interface, wl_seat_interface.name) == 0 && m_seat == nullptr) {
        m_seat = static_cast<wl_seat*>(bind(wl_seat_interface, 1));
    } else if (std::strcmp(interface, ext_idle_notifier_v1_interface.name) == 0 &&
               m_idleNotifier == nullptr) {
        m_idleNotifier =
            static_cast<ext_idle_notifier_v1*>(bind(ext_idle_notifier_v1_interface, 1));
    } else if (std::strcmp(interface, org_kde_kwin_idle_interface.name) == 0 &&
               m_kdeIdle == nullptr) {
        m_kdeIdle = static_cast<org_kde_kwin_idle*>(bind(org_kde_kwin_idle_interface, 1));
    } else if (std::strcmp(interface, zwlr_foreign_toplevel_manager_v1_interface.name) == 0 &&
               m_toplevels == nullptr) {
        m_toplevels = static_cast<zwlr_foreign_toplevel_manager_v1*>(
            bind(zwlr_foreign_toplevel_manager_v1_interface, 3));
        zwlr_foreign_toplevel_manager_v1_add_listener(m_toplevels, &managerListener, this);
    }
}

bool WaylandActivity::tellsIdle() const
{
    return m_seat != nullptr && (m_idleNotifier != nullptr || m_kdeIdle != nullptr);
}

const char* WaylandActivity::idleProtocol() const
{
    if (m_seat == nullptr) {
        return "";
    }
    if (m_idleNotifier != nullptr) {
        return ext_idle_notifier_v1_interface.name;
    }
    return m_kdeIdle != nullptr ? org_kde_kwin_idle_interface.name : "";
}

void WaylandActivity::addToplevel(zwlr_foreign_toplevel_handle_v1* handle)
{
    m_windows[handle];
    zwlr_foreign_toplevel_handle_v1_add_listener(handle, &handleListener, this);
}

void WaylandActivity::closeToplevel(zwlr_foreign_toplevel_handle_v1* handle)
{
    m_windows.erase(handle);
    zwlr_foreign_toplevel_handle_v1_destroy(handle);
}

void WaylandActivity::commit(zwlr_foreign_toplevel_handle_v1* handle)
{
    Window& window = m_windows[handle];
    window.current = window.pending;
}

const WaylandActivity::Toplevel* WaylandActivity::activated() const
{
    for (const auto& window : m_windows) {
        if (window.second.current.activated) {
            return &window.second.current;
        }
    }
    return nullptr;
}

void WaylandActivity::stopWatching()
{
    if (m_notification != nullptr) {
        ext_idle_notification_v1_destroy(m_notification);
        m_notification = nullptr;
    }
    if (m_kdeTimeout != nullptr) {
        org_kde_kwin_idle_timeout_release(m_kdeTimeout);
        m_kdeTimeout = nullptr;
    }
    m_idle = false;
}

void WaylandActivity::watchIdle(std::chrono::milliseconds timeout)
{
    stopWatching();
    if (timeout.count() <= 0 || m_seat == nullptr || m_gone) {
        return;
    }
    const auto milliseconds =
        static_cast<std::uint32_t>(std::min<long long>(timeout.count(), UINT32_MAX));
    if (m_idleNotifier != nullptr) {
        m_notification =
            ext_idle_notifier_v1_get_idle_notification(m_idleNotifier, milliseconds, m_seat);
        ext_idle_notification_v1_add_listener(m_notification, &notificationListener, this);
    } else if (m_kdeIdle != nullptr) {
        m_kdeTimeout = org_kde_kwin_idle_get_idle_timeout(m_kdeIdle, m_seat, milliseconds);
        org_kde_kwin_idle_timeout_add_listener(m_kdeTimeout, &kdeTimeoutListener, this);
    }
    wl_display_flush(m_display);
}

bool WaylandActivity::pump()
{
    if (m_gone) {
        return false;
    }
    const auto lost = [this] {
        m_gone = true;
        m_idle = false;
        if (m_notifier) {
            m_notifier->setEnabled(false);
        }
        return false;
    };
    while (wl_display_prepare_read(m_display) != 0) {
        if (wl_display_dispatch_pending(m_display) < 0) {
            return lost();
        }
    }
    if (wl_display_flush(m_display) < 0 && errno != EAGAIN) {
        wl_display_cancel_read(m_display);
        return lost();
    }
    pollfd ready{ wl_display_get_fd(m_display), POLLIN, 0 };
    if (poll(&ready, 1, 0) > 0) {
        if (wl_display_read_events(m_display) < 0) {
            return lost();
        }
    } else {
        wl_display_cancel_read(m_display);
    }
    if (wl_display_dispatch_pending(m_display) < 0) {
        return lost();
    }
    return true;
}

bool WaylandActivity::roundTrip()
{
    // Only at the start, where waiting for the compositor is as fine as connecting to it.
    return wl_display_roundtrip(m_display) >= 0;
}

WaylandIdleSource::WaylandIdleSource(std::shared_ptr<WaylandActivity> activity)
    : m_activity(std::move(activity))
{}

void WaylandIdleSource::watch(std::chrono::milliseconds threshold)
{
    m_activity->watchIdle(threshold);
}

bool WaylandIdleSource::idle()
{
    return m_activity->pump() && m_activity->idle();
}

WaylandForegroundSource::WaylandForegroundSource(std::shared_ptr<WaylandActivity> activity)
    : m_activity(std::move(activity))
{}

std::optional<ForegroundWindow> WaylandForegroundSource::foreground()
{
    if (!m_activity->pump()) {
        return std::nullopt;
    }
    const WaylandActivity::Toplevel* window = m_activity->activated();
    if (window == nullptr) {
        return std::nullopt;
    }
    return ForegroundWindow{ window->title, window->appId, std::nullopt };
}

} // namespace platform
