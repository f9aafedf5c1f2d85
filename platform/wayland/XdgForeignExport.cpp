#include "XdgForeignExport.h"

#include "WaylandDispatch.h"

#include "xdg-foreign-unstable-v1-client-protocol.h"
#include "xdg-foreign-unstable-v2-client-protocol.h"

#include <wayland-client.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>

namespace platform {

namespace {

// One export of a surface on an event queue of its own: the connection is the window's
// (Qt's), whose own queues its event thread reads and dispatches; ours is dispatched here only.
// Lives as long as the identifier is in use; the compositor forgets the handle when the
// exported object goes. Through xdg-foreign v2, or v1 where the compositor has only that
// (mutter 43, GNOME on Debian 12): both give a handle the portal takes alike.
class SurfaceExport
{
public:
    explicit SurfaceExport(wl_display* display)
        : m_display(display)
        , m_queue(wl_display_create_queue(display))
    {
        if (m_queue == nullptr)
            return;
        m_wrapper = static_cast<wl_display*>(wl_proxy_create_wrapper(display));
        if (m_wrapper != nullptr)
            wl_proxy_set_queue(reinterpret_cast<wl_proxy*>(m_wrapper), m_queue);
    }

    ~SurfaceExport()
    {
        if (m_exported != nullptr)
            zxdg_exported_v2_destroy(m_exported);
        if (m_exportedV1 != nullptr)
            zxdg_exported_v1_destroy(m_exportedV1);
        if (m_exporter != nullptr)
            zxdg_exporter_v2_destroy(m_exporter);
        if (m_exporterV1 != nullptr)
            zxdg_exporter_v1_destroy(m_exporterV1);
        if (m_registry != nullptr)
            wl_registry_destroy(m_registry);
        if (m_wrapper != nullptr)
            wl_proxy_wrapper_destroy(m_wrapper);
        if (m_queue != nullptr)
            wl_event_queue_destroy(m_queue);
        // The destroy requests go out now, not when the window's loop next flushes.
        wl_display_flush(m_display);
    }

    SurfaceExport(const SurfaceExport&) = delete;
    SurfaceExport& operator=(const SurfaceExport&) = delete;

    // The compositor's handle for `surface`, or "" when it has no exporter or did not answer.
    std::string exportSurface(wl_surface* surface, std::chrono::milliseconds wait)
    {
        if (m_wrapper == nullptr)
            return {};
        const auto deadline = std::chrono::steady_clock::now() + wait;
        static const wl_registry_listener registryListener = { onGlobal, onGlobalRemove };
        m_registry = wl_display_get_registry(m_wrapper);
        wl_registry_add_listener(m_registry, &registryListener, this);
        bool listed = false;
        wl_callback* sync = wl_display_sync(m_wrapper);
        static const wl_callback_listener syncListener = { onSyncDone };
        wl_callback_add_listener(sync, &syncListener, &listed);
        const bool answered = dispatchUntil([&] { return listed; }, deadline);
        wl_callback_destroy(sync);
        if (!answered)
            return {};
        if (m_exporter != nullptr) {
            static const zxdg_exported_v2_listener listener = { onHandle };
            m_exported = zxdg_exporter_v2_export_toplevel(m_exporter, surface);
            zxdg_exported_v2_add_listener(m_exported, &listener, this);
        } else if (m_exporterV1 != nullptr) {
            static const zxdg_exported_v1_listener listener = { onHandleV1 };
            m_exportedV1 = zxdg_exporter_v1_export(m_exporterV1, surface);
            zxdg_exported_v1_add_listener(m_exportedV1, &listener, this);
        } else {
            return {};
        }
        // The compositor sends the handle at once, in answer to the request.
        if (!dispatchUntil([this] { return m_handleGiven; }, deadline))
            return {};
        return m_handle;
    }

private:
    static void onGlobal(void* data,
                         wl_registry* registry,
                         std::uint32_t name,
                         const char* interface,
                         std::uint32_t)
    {
        auto* self = static_cast<SurfaceExport*>(data);
        if (self->m_exporter == nullptr &&
            std::strcmp(interface, zxdg_exporter_v2_interface.name) == 0) {
            self->m_exporter = static_cast<zxdg_exporter_v2*>(
                wl_registry_bind(registry, name, &zxdg_exporter_v2_interface, 1));
        } else if (self->m_exporterV1 == nullptr &&
                   std::strcmp(interface, zxdg_exporter_v1_interface.name) == 0) {
            self->m_exporterV1 = static_cast<zxdg_exporter_v1*>(
                wl_registry_bind(registry, name, &zxdg_exporter_v1_interface, 1));
        }
    }
    static void onGlobalRemove(void*, wl_registry*, std::uint32_t) {}
    static void onSyncDone(void* data, wl_callback*, std::uint32_t)
    {
        *static_cast<bool*>(data) = true;
    }
    static void onHandle(void* data, zxdg_exported_v2*, const char* handle)
    {
        static_cast<SurfaceExport*>(data)->given(handle);
    }
    static void onHandleV1(void* data, zxdg_exported_v1*, const char* handle)
    {
        static_cast<SurfaceExport*>(data)->given(handle);
    }
    void given(const char* handle)
    {
        m_handle = handle;
        m_handleGiven = true;
    }

    // Dispatches our queue until `done` holds; false when the deadline passed or the
    // connection failed.
    bool dispatchUntil(const std::function<bool()>& done,
                       std::chrono::steady_clock::time_point deadline)
    {
        return platform::dispatchUntil(m_display, m_queue, done, deadline) == DispatchEnd::Done;
    }

    wl_display* m_display = nullptr;
    wl_event_queue* m_queue = nullptr;
    wl_display* m_wrapper = nullptr;
    wl_registry* m_registry = nullptr;
    zxdg_exporter_v2* m_exporter = nullptr;
    zxdg_exported_v2* m_exported = nullptr;
    zxdg_exporter_v1* m_exporterV1 = nullptr;
    zxdg_exported_v1* m_exportedV1 = nullptr;
    std::string m_handle;
    bool m_handleGiven = false;
};

std::string x11PortalParent(unsigned long window)
{
    char text[32];
    std::snprintf(text, sizeof text, "x11:%lx", window);
    return text;
}

} // namespace

PortalParent portalParentOf(const NativeWindow& window, std::chrono::milliseconds wait)
{
    if (window.x11Window != 0)
        return { x11PortalParent(window.x11Window), nullptr };
    if (window.waylandDisplay == nullptr || window.waylandSurface == nullptr)
        return {};
    auto exported = std::make_shared<SurfaceExport>(window.waylandDisplay);
    std::string handle = exported->exportSurface(window.waylandSurface, wait);
    if (handle.empty())
        return {};
    return { "wayland:" + handle, std::move(exported) };
}

} // namespace platform
