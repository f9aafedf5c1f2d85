#include "WaylandServices.h"

#include "GnomeIdleMonitor.h"
#include "PortalCapture.h"
#include "PortalGlobalHotkeys.h"
#include "ScreencopyScreenGrabber.h"
#include "WaylandActivity.h"
#include "WaylandConnection.h"
#include "engine/Error.h"
#include "platform/NullServices.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>

#include <string_view>

namespace platform {

bool isWaylandSession(const char* waylandDisplay, const char* sessionType)
{
    return (waylandDisplay != nullptr && *waylandDisplay != '\0') ||
           (sessionType != nullptr && std::string_view(sessionType) == "wayland");
}

bool addWaylandServices(PlatformServices& services, const PortalParentSource& parent)
{
    std::unique_ptr<WaylandConnection> connection = WaylandConnection::open();
    if (!connection) {
        return false;
    }
    if (connection->screencopy() != nullptr && connection->shm() != nullptr) {
        services.grabber = std::make_unique<ScreencopyScreenGrabber>(std::move(connection));
        services.cursor = std::make_unique<NullCursorSource>();
    } else {
        connection.reset();
        services.grabber = makePortalRoute(services.cursor, parent);
        if (!services.grabber) {
            services.grabber = std::make_unique<UnreadableScreenGrabber>();
        }
        if (!services.cursor) {
            services.cursor = std::make_unique<NullCursorSource>();
        }
    }
    services.hotkeys = makeWaylandHotkeys(parent);
    if (!services.hotkeys) {
        services.hotkeys = std::make_unique<NullGlobalHotkeys>();
    }
    return true;
}

void addWaylandActivity(PlatformServices& services)
{
    const std::shared_ptr<WaylandActivity> activity = WaylandActivity::open();
    if (activity && activity->tellsIdle()) {
        services.idle = std::make_unique<WaylandIdleSource>(activity);
    } else if (auto monitor = GnomeIdleMonitor::create(QDBusConnection::sessionBus())) {
        services.idle = std::move(monitor);
    }
    if (activity && activity->tellsWindows()) {
        services.foreground = std::make_unique<WaylandForegroundSource>(activity);
    }
}

std::unique_ptr<ScreenGrabber> makePortalRoute(std::unique_ptr<CursorSource>& cursor,
                                               const PortalParentSource& parent)
{
    // The portal is started on demand by the bus: it counts when it runs or can be started.
    QDBusConnection bus = QDBusConnection::sessionBus();
    const QString portal = QStringLiteral("org.freedesktop.portal.Desktop");
    if (!bus.isConnected() || bus.interface() == nullptr) {
        return nullptr;
    }
    const QDBusReply<QStringList> startable = bus.interface()->activatableServiceNames();
    if (!bus.interface()->isServiceRegistered(portal).value() &&
        !(startable.isValid() && startable.value().contains(portal))) {
        return nullptr;
    }
    PortalOptions options;
    options.parent = parent;
    std::shared_ptr<PortalScreenCast> cast = startPortalScreenCast(std::move(options));
    cursor = makePortalCursorSource(cast);
    return makePortalScreenGrabber(std::move(cast));
}

// A Wayland desktop gives no program its keys: they come through its portal, where it has one.
std::unique_ptr<GlobalHotkeys> makeWaylandHotkeys(const PortalParentSource& parent)
{
    return std::make_unique<PortalGlobalHotkeys>(QDBusConnection::sessionBus(), parent);
}

GrabbedFrame UnreadableScreenGrabber::grab()
{
    throw engine::Error(engine::ErrorKind::Other,
                        engine::Failure::ScreenUnreadable,
                        {},
                        engine::Cause::NoCaptureInterface);
}

} // namespace platform
