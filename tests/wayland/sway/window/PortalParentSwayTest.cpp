// Against the headless sway of the fixture (sway-session.sh), with Qt on Wayland: the main
// window's identifier for the portal is a real xdg-foreign export of its surface, which another
// client (the portal) can use while the identifier is held, and not after.
#include "platform/qt/QtNativeWindow.h"
#include "platform/wayland/XdgForeignExport.h"

#include "xdg-foreign-unstable-v2-client-protocol.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QWidget>
#include <QWindow>

#include <gtest/gtest.h>
#include <wayland-client.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

QApplication& application()
{
    static int argc = 1;
    static char name[] = "portal-parent-sway-test";
    static char* argv[] = { name, nullptr };
    qputenv("QT_QPA_PLATFORM", "wayland");
    static QApplication app(argc, argv);
    return app;
}

void runFor(int milliseconds)
{
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < milliseconds)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

// Another client of the compositor, as the portal is: whether it can import a handle.
class Importer
{
public:
    Importer()
        : m_display(wl_display_connect(nullptr))
    {
        if (m_display == nullptr)
            return;
        static const wl_registry_listener listener = { onGlobal, onGlobalRemove };
        m_registry = wl_display_get_registry(m_display);
        wl_registry_add_listener(m_registry, &listener, this);
        wl_display_roundtrip(m_display);
    }
    ~Importer()
    {
        if (m_importer != nullptr)
            zxdg_importer_v2_destroy(m_importer);
        if (m_registry != nullptr)
            wl_registry_destroy(m_registry);
        if (m_display != nullptr)
            wl_display_disconnect(m_display);
    }
    Importer(const Importer&) = delete;
    Importer& operator=(const Importer&) = delete;

    bool ready() const { return m_importer != nullptr; }

    // The compositor answers an unknown handle by destroying the import at once.
    bool knows(const std::string& handle)
    {
        bool destroyed = false;
        static const zxdg_imported_v2_listener listener = { onDestroyed };
        zxdg_imported_v2* imported = zxdg_importer_v2_import_toplevel(m_importer, handle.c_str());
        zxdg_imported_v2_add_listener(imported, &listener, &destroyed);
        wl_display_roundtrip(m_display);
        zxdg_imported_v2_destroy(imported);
        wl_display_roundtrip(m_display);
        return !destroyed;
    }

private:
    static void onGlobal(void* data,
                         wl_registry* registry,
                         std::uint32_t name,
                         const char* interface,
                         std::uint32_t)
    {
        if (std::strcmp(interface, zxdg_importer_v2_interface.name) == 0) {
            static_cast<Importer*>(data)->m_importer = static_cast<zxdg_importer_v2*>(
                wl_registry_bind(registry, name, &zxdg_importer_v2_interface, 1));
        }
    }
    static void onGlobalRemove(void*, wl_registry*, std::uint32_t) {}
    static void onDestroyed(void* data, zxdg_imported_v2*) { *static_cast<bool*>(data) = true; }

    wl_display* m_display = nullptr;
    wl_registry* m_registry = nullptr;
    zxdg_importer_v2* m_importer = nullptr;
};

TEST(PortalParentSway, TheShownWindowIsExportedForAsLongAsTheIdentifierIsHeld)
{
    ASSERT_NE(std::getenv("WAYLAND_DISPLAY"), nullptr) << "not run in the sway session";
    application();
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("wayland"));
    Importer portal;
    ASSERT_TRUE(portal.ready()) << "sway offers no zxdg_importer_v2";

    QWidget window;
    window.resize(320, 200);
    // Before the window is shown, there is nothing to name.
    EXPECT_EQ(platform::portalParentOf(platform::nativeWindowOf(window.windowHandle())).id, "");

    // Asked at once after show(), as the share dialog may be at start-up.
    window.show();
    const platform::NativeWindow native = platform::nativeWindowOf(window.windowHandle());
    ASSERT_NE(native.waylandSurface, nullptr);
    ASSERT_NE(native.waylandDisplay, nullptr);
    EXPECT_EQ(native.x11Window, 0u);
    platform::PortalParent parent = platform::portalParentOf(native);
    ASSERT_EQ(parent.id.rfind("wayland:", 0), 0u) << parent.id;
    const std::string handle = parent.id.substr(std::strlen("wayland:"));
    ASSERT_FALSE(handle.empty());
    EXPECT_TRUE(portal.knows(handle));

    // The window's own connection is unharmed, and goes on with its events.
    runFor(200);
    EXPECT_EQ(wl_display_get_error(native.waylandDisplay), 0);
    EXPECT_TRUE(window.isVisible());

    // A second export (the next request) gets a handle of its own.
    platform::PortalParent second = platform::portalParentOf(native);
    EXPECT_NE(second.id, parent.id);
    EXPECT_FALSE(second.id.empty());

    parent = {};
    runFor(100);
    EXPECT_FALSE(portal.knows(handle)) << "the export outlived the identifier";

    // A hidden window (in the tray) names nothing again.
    window.hide();
    runFor(100);
    EXPECT_EQ(platform::portalParentOf(platform::nativeWindowOf(window.windowHandle())).id, "");
    EXPECT_EQ(wl_display_get_error(native.waylandDisplay), 0);
}

} // namespace
