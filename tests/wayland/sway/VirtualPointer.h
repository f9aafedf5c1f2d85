#pragma once

#include "platform/wayland/WaylandConnection.h"

#include "wlr-virtual-pointer-unstable-v1-client-protocol.h"

#include <wayland-client.h>

#include <algorithm>
#include <cstdint>
#include <cstring>

// A pointer device of our own, through the wlroots virtual-pointer interface.
class VirtualPointer
{
public:
    VirtualPointer()
    {
        m_display = wl_display_connect(nullptr);
        if (m_display == nullptr) {
            return;
        }
        wl_registry* registry = wl_display_get_registry(m_display);
        static const wl_registry_listener listener = {
            [](void* data,
               wl_registry* r,
               std::uint32_t name,
               const char* interface,
               std::uint32_t) {
                auto* self = static_cast<VirtualPointer*>(data);
                if (std::strcmp(interface, zwlr_virtual_pointer_manager_v1_interface.name) == 0) {
                    self->m_manager = static_cast<zwlr_virtual_pointer_manager_v1*>(
                        wl_registry_bind(r, name, &zwlr_virtual_pointer_manager_v1_interface, 1));
                }
            },
            [](void*, wl_registry*, std::uint32_t) {},
        };
        wl_registry_add_listener(registry, &listener, this);
        wl_display_roundtrip(m_display);
        wl_registry_destroy(registry);
        if (m_manager != nullptr) {
            m_pointer = zwlr_virtual_pointer_manager_v1_create_virtual_pointer(m_manager, nullptr);
            wl_display_roundtrip(m_display);
        }
    }
    ~VirtualPointer()
    {
        if (m_pointer != nullptr) {
            zwlr_virtual_pointer_v1_destroy(m_pointer);
        }
        if (m_manager != nullptr) {
            zwlr_virtual_pointer_manager_v1_destroy(m_manager);
        }
        if (m_display != nullptr) {
            wl_display_disconnect(m_display);
        }
    }
    VirtualPointer(const VirtualPointer&) = delete;
    VirtualPointer& operator=(const VirtualPointer&) = delete;

    bool usable() const { return m_pointer != nullptr; }
    // To (x, y) in the desktop's logical coordinates; the motion is given relative to the
    // box around every monitor.
    void moveTo(int x, int y)
    {
        int desktopWidth = 0;
        int desktopHeight = 0;
        if (const auto layout = platform::WaylandConnection::open()) {
            for (const auto& output : layout->outputs()) {
                desktopWidth = std::max(desktopWidth, output->logical.x + output->logical.width);
                desktopHeight = std::max(desktopHeight, output->logical.y + output->logical.height);
            }
        }
        zwlr_virtual_pointer_v1_motion_absolute(m_pointer,
                                                0,
                                                static_cast<std::uint32_t>(x),
                                                static_cast<std::uint32_t>(y),
                                                static_cast<std::uint32_t>(desktopWidth),
                                                static_cast<std::uint32_t>(desktopHeight));
        zwlr_virtual_pointer_v1_frame(m_pointer);
        wl_display_roundtrip(m_display);
    }

private:
    wl_display* m_display = nullptr;
    zwlr_virtual_pointer_manager_v1* m_manager = nullptr;
    zwlr_virtual_pointer_v1* m_pointer = nullptr;
};
