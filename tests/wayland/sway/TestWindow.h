#pragma once

#include "xdg-shell-client-protocol.h"

#include <wayland-client.h>

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <string>

// A plain window of the test's own on its own connection: an xdg toplevel with a title and an
// app id, shown with one white buffer. Events are read in roundTrip().
class TestWindow
{
public:
    TestWindow(const std::string& title, const std::string& appId)
    {
        m_display = wl_display_connect(nullptr);
        if (m_display == nullptr) {
            return;
        }
        m_registry = wl_display_get_registry(m_display);
        static const wl_registry_listener registryListener = {
            [](void* data,
               wl_registry* r,
               std::uint32_t name,
               const char* interface,
               std::uint32_t) {
                auto* self = static_cast<TestWindow*>(data);
                if (std::strcmp(interface, wl_compositor_interface.name) == 0) {
                    self->m_compositor = static_cast<wl_compositor*>(
                        wl_registry_bind(r, name, &wl_compositor_interface, 4));
                } else if (std::strcmp(interface, wl_shm_interface.name) == 0) {
                    self->m_shm =
                        static_cast<wl_shm*>(wl_registry_bind(r, name, &wl_shm_interface, 1));
                } else if (std::strcmp(interface, xdg_wm_base_interface.name) == 0) {
                    self->m_wmBase = static_cast<xdg_wm_base*>(
                        wl_registry_bind(r, name, &xdg_wm_base_interface, 1));
                }
            },
            [](void*, wl_registry*, std::uint32_t) {},
        };
        wl_registry_add_listener(m_registry, &registryListener, this);
        wl_display_roundtrip(m_display);
        if (m_compositor == nullptr || m_shm == nullptr || m_wmBase == nullptr) {
            return;
        }
        static const xdg_wm_base_listener pingListener = {
            [](void*, xdg_wm_base* base, std::uint32_t serial) { xdg_wm_base_pong(base, serial); },
        };
        xdg_wm_base_add_listener(m_wmBase, &pingListener, this);
        m_surface = wl_compositor_create_surface(m_compositor);
        m_xdgSurface = xdg_wm_base_get_xdg_surface(m_wmBase, m_surface);
        static const xdg_surface_listener surfaceListener = {
            [](void* data, xdg_surface* surface, std::uint32_t serial) {
                xdg_surface_ack_configure(surface, serial);
                static_cast<TestWindow*>(data)->m_configured = true;
            },
        };
        xdg_surface_add_listener(m_xdgSurface, &surfaceListener, this);
        m_toplevel = xdg_surface_get_toplevel(m_xdgSurface);
        static const xdg_toplevel_listener toplevelListener = {
            [](void*, xdg_toplevel*, std::int32_t, std::int32_t, wl_array*) {},
            [](void*, xdg_toplevel*) {},
            // Bound at version 1: these two never come.
            nullptr,
            nullptr,
        };
        xdg_toplevel_add_listener(m_toplevel, &toplevelListener, this);
        xdg_toplevel_set_title(m_toplevel, title.c_str());
        xdg_toplevel_set_app_id(m_toplevel, appId.c_str());
        wl_surface_commit(m_surface);
        for (int i = 0; i < 20 && !m_configured; ++i) {
            wl_display_roundtrip(m_display);
        }
        attachBuffer();
        wl_display_roundtrip(m_display);
    }

    ~TestWindow()
    {
        if (m_buffer != nullptr) {
            wl_buffer_destroy(m_buffer);
        }
        if (m_toplevel != nullptr) {
            xdg_toplevel_destroy(m_toplevel);
            xdg_surface_destroy(m_xdgSurface);
            wl_surface_destroy(m_surface);
        }
        if (m_display != nullptr) {
            wl_display_roundtrip(m_display);
            wl_display_disconnect(m_display);
        }
    }
    TestWindow(const TestWindow&) = delete;
    TestWindow& operator=(const TestWindow&) = delete;

    bool shown() const { return m_buffer != nullptr; }
    void roundTrip() { wl_display_roundtrip(m_display); }

private:
    void attachBuffer()
    {
        if (!m_configured) {
            return;
        }
        constexpr int width = 200;
        constexpr int height = 120;
        constexpr int stride = width * 4;
        constexpr int size = stride * height;
        const int fd = memfd_create("test-window", 0);
        if (fd < 0 || ftruncate(fd, size) != 0) {
            return;
        }
        void* pixels = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
        std::memset(pixels, 0xff, size);
        munmap(pixels, size);
        wl_shm_pool* pool = wl_shm_create_pool(m_shm, fd, size);
        m_buffer =
            wl_shm_pool_create_buffer(pool, 0, width, height, stride, WL_SHM_FORMAT_XRGB8888);
        wl_shm_pool_destroy(pool);
        close(fd);
        wl_surface_attach(m_surface, m_buffer, 0, 0);
        wl_surface_damage(m_surface, 0, 0, width, height);
        wl_surface_commit(m_surface);
    }

    wl_display* m_display = nullptr;
    wl_registry* m_registry = nullptr;
    wl_compositor* m_compositor = nullptr;
    wl_shm* m_shm = nullptr;
    xdg_wm_base* m_wmBase = nullptr;
    wl_surface* m_surface = nullptr;
    xdg_surface* m_xdgSurface = nullptr;
    xdg_toplevel* m_toplevel = nullptr;
    wl_buffer* m_buffer = nullptr;
    bool m_configured = false;
};
