#include "X11ActivitySources.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/scrnsaver.h>

#include <cstring>
#include <vector>

namespace platform {

namespace {

bool hasScreenSaverExtension(Display* display)
{
    int event = 0;
    int error = 0;
    return display != nullptr && XScreenSaverQueryExtension(display, &event, &error) != 0;
}

XFreePtr<XScreenSaverInfo> screenSaverInfo(Display* display)
{
    XFreePtr<XScreenSaverInfo> info(XScreenSaverAllocInfo());
    if (!info || XScreenSaverQueryInfo(display, XDefaultRootWindow(display), info.get()) == 0) {
        return nullptr;
    }
    return info;
}

// A property's items of `format` bits (32-bit items come as longs); empty when it is missing
// or of another type.
template<typename Item>
std::vector<Item> property(Display* display, Window window, Atom name, Atom type, int format)
{
    Atom actualType = 0;
    int actualFormat = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* raw = nullptr;
    if (XGetWindowProperty(display,
                           window,
                           name,
                           0,
                           1L << 16,
                           False,
                           type,
                           &actualType,
                           &actualFormat,
                           &count,
                           &after,
                           &raw) != Success) {
        return {};
    }
    XFreePtr<unsigned char> data(raw);
    if (raw == nullptr || actualType != type || actualFormat != format) {
        return {};
    }
    const auto* items = reinterpret_cast<const Item*>(raw);
    return std::vector<Item>(items, items + count);
}

Atom atom(Display* display, const char* name)
{
    return XInternAtom(display, name, False);
}

std::string title(Display* display, Window window)
{
    const auto utf8 = property<char>(
        display, window, atom(display, "_NET_WM_NAME"), atom(display, "UTF8_STRING"), 8);
    if (!utf8.empty()) {
        return std::string(utf8.begin(), utf8.end());
    }
    // WM_NAME may be Latin-1 or compound text: Xlib converts either.
    XTextProperty text{};
    if (XGetWMName(display, window, &text) == 0 || text.value == nullptr) {
        return {};
    }
    XFreePtr<unsigned char> value(text.value);
    char** list = nullptr;
    int count = 0;
    std::string result;
    if (Xutf8TextPropertyToTextList(display, &text, &list, &count) >= Success && count > 0 &&
        list != nullptr) {
        result = list[0];
    } else {
        result.assign(reinterpret_cast<const char*>(text.value), text.nitems);
    }
    if (list != nullptr) {
        XFreeStringList(list);
    }
    return result;
}

std::string program(Display* display, Window window)
{
    XClassHint hint{};
    if (XGetClassHint(display, window, &hint) == 0) {
        return {};
    }
    XFreePtr<char> name(hint.res_name);
    XFreePtr<char> kind(hint.res_class);
    // The class names the program ("XTerm", "firefox"); the instance may be a role.
    if (kind && *kind != '\0') {
        return kind.get();
    }
    return name ? name.get() : std::string();
}

std::optional<ScreenRect> frame(Display* display, Window window)
{
    const Window root = XDefaultRootWindow(display);
    XWindowAttributes attributes{};
    Window child = 0;
    int x = 0;
    int y = 0;
    if (XGetWindowAttributes(display, window, &attributes) == 0 ||
        XTranslateCoordinates(display, window, root, 0, 0, &x, &y, &child) == 0) {
        return std::nullopt;
    }
    const auto extents =
        property<long>(display, window, atom(display, "_NET_FRAME_EXTENTS"), XA_CARDINAL, 32);
    if (extents.size() == 4) {
        const int left = static_cast<int>(extents[0]);
        const int right = static_cast<int>(extents[1]);
        const int top = static_cast<int>(extents[2]);
        const int bottom = static_cast<int>(extents[3]);
        return ScreenRect{
            x - left, y - top, attributes.width + left + right, attributes.height + top + bottom
        };
    }
    // A reparenting window manager that does not tell its extents: the frame is the ancestor
    // that is a child of the root.
    Window current = window;
    while (true) {
        Window parent = 0;
        Window rootReturn = 0;
        Window* children = nullptr;
        unsigned count = 0;
        if (XQueryTree(display, current, &rootReturn, &parent, &children, &count) == 0) {
            return std::nullopt;
        }
        XFree(children);
        if (parent == root || parent == 0) {
            break;
        }
        current = parent;
    }
    if (current == window) {
        return ScreenRect{ x, y, attributes.width, attributes.height };
    }
    XWindowAttributes frameAttributes{};
    if (XGetWindowAttributes(display, current, &frameAttributes) == 0) {
        return std::nullopt;
    }
    return ScreenRect{ frameAttributes.x,
                       frameAttributes.y,
                       frameAttributes.width + 2 * frameAttributes.border_width,
                       frameAttributes.height + 2 * frameAttributes.border_width };
}

} // namespace

X11IdleSource::X11IdleSource(std::shared_ptr<Display> display)
    : m_display(std::move(display))
    , m_extension(hasScreenSaverExtension(m_display.get()))
{}

bool X11IdleSource::idle()
{
    if (!m_extension || m_threshold.count() <= 0) {
        return false;
    }
    const auto info = screenSaverInfo(m_display.get());
    return info && std::chrono::milliseconds(info->idle) >= m_threshold;
}

X11LockSource::X11LockSource(std::shared_ptr<Display> display, std::unique_ptr<LockSource> session)
    : m_display(std::move(display))
    , m_extension(hasScreenSaverExtension(m_display.get()))
    , m_session(std::move(session))
{}

bool X11LockSource::available() const
{
    return m_extension || (m_session && m_session->available());
}

bool X11LockSource::locked()
{
    if (m_session && m_session->locked()) {
        return true;
    }
    if (!m_extension) {
        return false;
    }
    const auto info = screenSaverInfo(m_display.get());
    return info && info->state == ScreenSaverOn;
}

X11ForegroundSource::X11ForegroundSource(std::shared_ptr<Display> display)
    : m_display(std::move(display))
{}

bool X11ForegroundSource::available() const
{
    Display* display = m_display.get();
    if (display == nullptr) {
        return false;
    }
    const Atom active = atom(display, "_NET_ACTIVE_WINDOW");
    for (const long supported : property<long>(
             display, XDefaultRootWindow(display), atom(display, "_NET_SUPPORTED"), XA_ATOM, 32)) {
        if (static_cast<Atom>(supported) == active) {
            return true;
        }
    }
    return false;
}

std::optional<ForegroundWindow> X11ForegroundSource::foreground()
{
    Display* display = m_display.get();
    if (display == nullptr) {
        return std::nullopt;
    }
    const auto active = property<long>(
        display, XDefaultRootWindow(display), atom(display, "_NET_ACTIVE_WINDOW"), XA_WINDOW, 32);
    if (active.empty() || active.front() == 0) {
        return std::nullopt;
    }
    const auto window = static_cast<Window>(active.front());
    // The window may be gone by now: its BadWindow must not end the program.
    XErrorTrap trap(display);
    ForegroundWindow result;
    result.title = title(display, window);
    result.program = program(display, window);
    result.frame = frame(display, window);
    if (trap.sync() != Success) {
        return std::nullopt;
    }
    return result;
}

} // namespace platform
