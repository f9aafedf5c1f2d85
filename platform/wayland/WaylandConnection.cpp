#include "WaylandConnection.h"

#include "WaylandDispatch.h"

#include "engine/Error.h"
#include "platform/ScreenGrabber.h"

#include "wlr-screencopy-unstable-v1-client-protocol.h"
#include "xdg-output-unstable-v1-client-protocol.h"

#include <wayland-client.h>

#include <algorithm>
#include <cstring>

namespace platform {

namespace {

constexpr engine::Failure connectionLost = engine::Failure::CompositorConnectionLost;
constexpr engine::Failure noAnswer = engine::Failure::CompositorNoAnswer;

void onGeometry(void* data,
                wl_output*,
                std::int32_t x,
                std::int32_t y,
                std::int32_t,
                std::int32_t,
                std::int32_t,
                const char*,
                const char*,
                std::int32_t)
{
    auto* output = static_cast<WaylandOutput*>(data);
    output->geometryX = x;
    output->geometryY = y;
    output->updateLogical();
}

void onMode(void* data,
            wl_output*,
            std::uint32_t flags,
            std::int32_t width,
            std::int32_t height,
            std::int32_t)
{
    auto* output = static_cast<WaylandOutput*>(data);
    if ((flags & WL_OUTPUT_MODE_CURRENT) != 0) {
        output->modeWidth = width;
        output->modeHeight = height;
        output->updateLogical();
    }
}

void onOutputDone(void*, wl_output*) {}

void onScale(void* data, wl_output*, std::int32_t factor)
{
    auto* output = static_cast<WaylandOutput*>(data);
    output->scale = std::max(factor, 1);
    output->updateLogical();
}

void onName(void* data, wl_output*, const char* name)
{
    static_cast<WaylandOutput*>(data)->name = name;
}

void onDescription(void*, wl_output*, const char*) {}

const wl_output_listener outputListener = {
    onGeometry, onMode, onOutputDone, onScale, onName, onDescription,
};

void onLogicalPosition(void* data, zxdg_output_v1*, std::int32_t x, std::int32_t y)
{
    auto* output = static_cast<WaylandOutput*>(data);
    output->logical.x = x;
    output->logical.y = y;
    output->xdgPosition = true;
}

void onLogicalSize(void* data, zxdg_output_v1*, std::int32_t width, std::int32_t height)
{
    auto* output = static_cast<WaylandOutput*>(data);
    output->logical.width = width;
    output->logical.height = height;
    output->xdgSize = true;
}

void onXdgDone(void*, zxdg_output_v1*) {}

void onXdgName(void* data, zxdg_output_v1*, const char* name)
{
    static_cast<WaylandOutput*>(data)->name = name;
}

void onXdgDescription(void*, zxdg_output_v1*, const char*) {}

const zxdg_output_v1_listener xdgOutputListener = {
    onLogicalPosition, onLogicalSize, onXdgDone, onXdgName, onXdgDescription,
};

const wl_registry_listener registryListener = {
    WaylandConnection::onGlobalThunk,
    WaylandConnection::onGlobalRemoveThunk,
};

} // namespace

void WaylandOutput::updateLogical()
{
    if (!xdgPosition) {
        logical.x = geometryX;
        logical.y = geometryY;
    }
    if (!xdgSize) {
        logical.width = modeWidth / scale;
        logical.height = modeHeight / scale;
    }
}

std::unique_ptr<WaylandConnection> WaylandConnection::open(const char* socket)
{
    wl_display* display = wl_display_connect(socket);
    if (display == nullptr) {
        return nullptr;
    }
    std::unique_ptr<WaylandConnection> connection(new WaylandConnection(display));
    try {
        connection->sync();
    } catch (const engine::Error&) {
        return nullptr;
    }
    return connection;
}

WaylandConnection::WaylandConnection(wl_display* display)
    : m_display(display)
{
    m_registry = wl_display_get_registry(m_display);
    wl_registry_add_listener(m_registry, &registryListener, this);
}

WaylandConnection::~WaylandConnection()
{
    for (const auto& output : m_outputs) {
        if (output->xdgOutput != nullptr) {
            zxdg_output_v1_destroy(output->xdgOutput);
        }
        wl_output_destroy(output->output);
    }
    if (m_screencopy != nullptr) {
        zwlr_screencopy_manager_v1_destroy(m_screencopy);
    }
    if (m_xdgOutputs != nullptr) {
        zxdg_output_manager_v1_destroy(m_xdgOutputs);
    }
    if (m_shm != nullptr) {
        wl_shm_destroy(m_shm);
    }
    wl_registry_destroy(m_registry);
    wl_display_disconnect(m_display);
}

void WaylandConnection::onGlobalThunk(void* data,
                                      wl_registry*,
                                      std::uint32_t name,
                                      const char* interface,
                                      std::uint32_t version)
{
    static_cast<WaylandConnection*>(data)->addGlobal(name, interface, version);
}

void WaylandConnection::onGlobalRemoveThunk(void* data, wl_registry*, std::uint32_t name)
{
    static_cast<WaylandConnection*>(data)->removeGlobal(name);
}

void WaylandConnection::addGlobal(std::uint32_t name, const char* interface, std::uint32_t version)
{
    const auto bind = [&](const wl_interface& kind, std::uint32_t highest) {
        return wl_registry_bind(m_registry, name, &kind, std::min(version, highest));
    };
    if (std::strcmp(interface, wl_output_interface.name) == 0) {
        auto output = std::make_unique<WaylandOutput>();
        output->global = name;
        output->output = static_cast<wl_output*>(bind(wl_output_interface, 4));
        wl_output_add_listener(output->output, &outputListener, output.get());
        describeOutput(*output);
        m_outputs.push_back(std::move(output));
        ++m_outputsAdded;
    } else if (std::strcmp(interface, wl_shm_interface.name) == 0 && m_shm == nullptr) {
        m_shm = static_cast<wl_shm*>(bind(wl_shm_interface, 1));
    } else if (std::strcmp(interface, zxdg_output_manager_v1_interface.name) == 0 &&
               m_xdgOutputs == nullptr) {
        m_xdgOutputs =
            static_cast<zxdg_output_manager_v1*>(bind(zxdg_output_manager_v1_interface, 3));
        for (const auto& output : m_outputs) {
            describeOutput(*output);
        }
        ++m_outputsAdded;
    } else if (std::strcmp(interface, zwlr_screencopy_manager_v1_interface.name) == 0 &&
               m_screencopy == nullptr) {
        m_screencopyVersion = std::min(version, 3U);
        m_screencopy =
            static_cast<zwlr_screencopy_manager_v1*>(bind(zwlr_screencopy_manager_v1_interface, 3));
    }
}

void WaylandConnection::describeOutput(WaylandOutput& output)
{
    if (m_xdgOutputs != nullptr && output.xdgOutput == nullptr) {
        output.xdgOutput = zxdg_output_manager_v1_get_xdg_output(m_xdgOutputs, output.output);
        zxdg_output_v1_add_listener(output.xdgOutput, &xdgOutputListener, &output);
    }
}

void WaylandConnection::removeGlobal(std::uint32_t name)
{
    const auto gone = std::find_if(m_outputs.begin(), m_outputs.end(), [name](const auto& output) {
        return output->global == name;
    });
    if (gone == m_outputs.end()) {
        return;
    }
    if ((*gone)->xdgOutput != nullptr) {
        zxdg_output_v1_destroy((*gone)->xdgOutput);
    }
    wl_output_destroy((*gone)->output);
    m_outputs.erase(gone);
}

void WaylandConnection::sync()
{
    // A monitor announced during the round trip describes itself (name, place) only in answer
    // to the requests made on it then: one more round trip brings that in.
    const std::size_t added = m_outputsAdded;
    roundTrip();
    if (m_outputsAdded != added) {
        roundTrip();
    }
}

void WaylandConnection::roundTrip()
{
    bool done = false;
    static const wl_callback_listener listener = {
        [](void* data, wl_callback* callback, std::uint32_t) {
            *static_cast<bool*>(data) = true;
            wl_callback_destroy(callback);
        },
    };
    wl_callback* callback = wl_display_sync(m_display);
    wl_callback_add_listener(callback, &listener, &done);
    if (!dispatchUntil([&done] { return done; }, timeout)) {
        // The callback may still come; it must not write into this frame then.
        wl_callback_destroy(callback);
        throw grabFailure(noAnswer);
    }
}

bool WaylandConnection::dispatchUntil(const std::function<bool()>& done,
                                      std::chrono::milliseconds wait)
{
    switch (platform::dispatchUntil(
        m_display, nullptr, done, std::chrono::steady_clock::now() + wait)) {
        case DispatchEnd::Done:
            return true;
        case DispatchEnd::TimedOut:
            return false;
        case DispatchEnd::Failed:
            break;
    }
    fail();
}

void WaylandConnection::fail()
{
    throw grabFailure(connectionLost);
}

} // namespace platform
