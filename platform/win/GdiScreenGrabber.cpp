#include "GdiScreenGrabber.h"

#include "DpiAwareness.h"
#include "WideText.h"
#include "engine/Error.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace platform {

namespace {

// The desktop's DC, released on every path.
class ScreenDc
{
public:
    ScreenDc()
        : m_window(GetDesktopWindow())
        , m_dc(GetDC(m_window))
    {}
    ~ScreenDc()
    {
        if (m_dc)
            ReleaseDC(m_window, m_dc);
    }
    ScreenDc(const ScreenDc&) = delete;
    ScreenDc& operator=(const ScreenDc&) = delete;
    HDC get() const { return m_dc; }

private:
    HWND m_window;
    HDC m_dc;
};

} // namespace

ScreenRect GdiScreenGrabber::primaryRect()
{
    const PhysicalPixelsScope physical;
    RECT rect{};
    if (!GetWindowRect(GetDesktopWindow(), &rect))
        return {};
    return { rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top };
}

namespace {

struct MonitorSearch
{
    std::wstring name;
    std::optional<ScreenRect> found;
};

BOOL CALLBACK findMonitor(HMONITOR monitor, HDC, LPRECT, LPARAM data)
{
    auto& search = *reinterpret_cast<MonitorSearch*>(data);
    MONITORINFOEXW info{};
    info.cbSize = sizeof info;
    if (!GetMonitorInfoW(monitor, &info))
        return TRUE;
    // "\\.\DISPLAY1" as the system names it, or just "DISPLAY1".
    const std::wstring device = info.szDevice;
    const std::wstring shortName = device.rfind(L"\\\\.\\", 0) == 0 ? device.substr(4) : device;
    if (search.name == device || search.name == shortName) {
        const RECT& r = info.rcMonitor;
        search.found = ScreenRect{ r.left, r.top, r.right - r.left, r.bottom - r.top };
        return FALSE;
    }
    return TRUE;
}

} // namespace

ScreenRect GdiScreenGrabber::selectedRect()
{
    const PhysicalPixelsScope physical;
    switch (m_selection.kind) {
        case ScreenSelection::Kind::Primary:
            break;
        case ScreenSelection::Kind::All:
            return { GetSystemMetrics(SM_XVIRTUALSCREEN),
                     GetSystemMetrics(SM_YVIRTUALSCREEN),
                     GetSystemMetrics(SM_CXVIRTUALSCREEN),
                     GetSystemMetrics(SM_CYVIRTUALSCREEN) };
        case ScreenSelection::Kind::Named: {
            MonitorSearch search{ toWide(m_selection.monitor), std::nullopt };
            EnumDisplayMonitors(nullptr, nullptr, &findMonitor, reinterpret_cast<LPARAM>(&search));
            if (!search.found)
                throw grabFailure(engine::Failure::MonitorNotFound, m_selection.monitor);
            return *search.found;
        }
    }
    return primaryRect();
}

GrabbedFrame GdiScreenGrabber::grab()
{
    return grabInto(m_canvases[0]);
}

GrabbedFrame GdiScreenGrabber::grabKept(std::size_t buffer)
{
    return grabInto(m_canvases.at(buffer + 1));
}

GrabbedFrame GdiScreenGrabber::grabInto(std::unique_ptr<GdiCanvas>& canvas)
{
    // Physical pixels: on a scaled display a DPI-unaware thread would see a smaller desktop.
    const PhysicalPixelsScope physical;
    const ScreenRect rect = selectedRect();
    if (rect.width <= 0 || rect.height <= 0)
        throw grabFailure(engine::Failure::ScreenUnreadable);
    if (!canvas || canvas->width() != rect.width || canvas->height() != rect.height) {
        canvas.reset();
        canvas = std::make_unique<GdiCanvas>(rect.width, rect.height);
    }
    const ScreenDc screen;
    if (!canvas->valid() || !screen.get() ||
        !BitBlt(canvas->dc(), 0, 0, rect.width, rect.height, screen.get(), rect.x, rect.y, SRCCOPY))
        throw grabFailure(engine::Failure::ScreenUnreadable);
    GdiFlush();
    return { { canvas->bits(), rect.width, rect.height, canvas->stride() }, rect };
}

} // namespace platform
