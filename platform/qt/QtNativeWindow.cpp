#include "QtNativeWindow.h"

#include <QGuiApplication>
#include <QWindow>
#include <qpa/qplatformnativeinterface.h>

namespace platform {

NativeWindow nativeWindowOf(QWindow* window)
{
    NativeWindow native;
    if (window == nullptr || !window->isVisible() || window->handle() == nullptr)
        return native;
    const QString system = QGuiApplication::platformName();
    if (system == QLatin1String("xcb")) {
        native.x11Window = static_cast<unsigned long>(window->winId());
        return native;
    }
    if (!system.startsWith(QLatin1String("wayland")))
        return native;
    // Qt 6.4 has no public way to a window's surface; its platform plugin names them.
    QPlatformNativeInterface* plugin = QGuiApplication::platformNativeInterface();
    if (plugin == nullptr)
        return native;
    // Exporting a surface that is not a top-level's is a protocol error, which ends the
    // connection: a window under another shell (or a popup) gives no surface.
    if (plugin->nativeResourceForWindow(QByteArrayLiteral("xdg_toplevel"), window) == nullptr)
        return native;
    native.waylandDisplay = static_cast<wl_display*>(
        plugin->nativeResourceForIntegration(QByteArrayLiteral("wl_display")));
    native.waylandSurface = static_cast<wl_surface*>(
        plugin->nativeResourceForWindow(QByteArrayLiteral("surface"), window));
    return native;
}

} // namespace platform
