# Linux back ends of the platform layer: Wayland or X11 for the screen and hotkeys (chosen at
# start), XDG for autostart, glibc for the rest.
file(GLOB _os_sources CONFIGURE_DEPENDS
    ${PROJECT_SOURCE_DIR}/platform/x11/*.cpp ${PROJECT_SOURCE_DIR}/platform/x11/*.h
    ${PROJECT_SOURCE_DIR}/platform/xdg/*.cpp ${PROJECT_SOURCE_DIR}/platform/xdg/*.h
    ${PROJECT_SOURCE_DIR}/platform/linux/*.cpp ${PROJECT_SOURCE_DIR}/platform/linux/*.h)
set(_factory ${PROJECT_SOURCE_DIR}/platform/linux/PlatformFactory.cpp)
list(REMOVE_ITEM _os_sources ${_factory})
target_sources(dravin_platform PRIVATE ${_os_sources})
target_link_libraries(dravin_platform PRIVATE X11::X11 X11::Xext X11::Xfixes X11::Xrandr X11::Xss)

# The Wayland back end builds on dravin_platform; the factory, which picks it in a Wayland
# session, sits above both.
if(DRAVIN_WAYLAND)
    add_subdirectory(${PROJECT_SOURCE_DIR}/platform/wayland ${PROJECT_BINARY_DIR}/platform/wayland)
endif()
add_library(dravin_platform_factory STATIC ${_factory})
target_link_libraries(dravin_platform_factory PUBLIC dravin::platform PRIVATE X11::X11)
if(DRAVIN_WAYLAND)
    target_link_libraries(dravin_platform_factory PRIVATE dravin::platform_wayland)
    target_compile_definitions(dravin_platform_factory PRIVATE DRAVIN_WAYLAND=1)
else()
    target_compile_definitions(dravin_platform_factory PRIVATE DRAVIN_WAYLAND=0)
endif()

# Where an installed copy lives (platform/linux/Paths.cpp: it keeps no settings beside itself)
# and the name of its menu and autostart entries.
include(GNUInstallDirs)
set_source_files_properties(
    ${PROJECT_SOURCE_DIR}/platform/linux/Paths.cpp ${PROJECT_SOURCE_DIR}/platform/xdg/XdgAutostart.cpp
    PROPERTIES COMPILE_DEFINITIONS
    "DRAVIN_APP_ID=\"${DRAVIN_APP_ID}\";DRAVIN_INSTALL_BINDIR=\"${CMAKE_INSTALL_FULL_BINDIR}\"")

# What logind tells about the session (locked), over the system bus with Qt D-Bus; without Qt
# only the X screen saver tells it.
if(TARGET Qt6::DBus)
    add_library(dravin_platform_logind STATIC
        ${PROJECT_SOURCE_DIR}/platform/logind/LogindLockSource.cpp
        ${PROJECT_SOURCE_DIR}/platform/logind/LogindLockSource.h)
    add_library(dravin::platform_logind ALIAS dravin_platform_logind)
    set_target_properties(dravin_platform_logind PROPERTIES AUTOMOC ON)
    target_link_libraries(dravin_platform_logind PUBLIC dravin::platform Qt6::Core Qt6::DBus)
    dravin_warnings(dravin_platform_logind)
    target_link_libraries(dravin_platform_factory PRIVATE dravin::platform_logind)
    target_compile_definitions(dravin_platform_factory PRIVATE DRAVIN_LOGIND=1)
else()
    target_compile_definitions(dravin_platform_factory PRIVATE DRAVIN_LOGIND=0)
endif()
