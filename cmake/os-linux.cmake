# Linux back ends of the platform layer: X11 for the screen and hotkeys, XDG for autostart,
# glibc for the rest.
file(GLOB _os_sources CONFIGURE_DEPENDS
    ${PROJECT_SOURCE_DIR}/platform/x11/*.cpp ${PROJECT_SOURCE_DIR}/platform/x11/*.h
    ${PROJECT_SOURCE_DIR}/platform/xdg/*.cpp ${PROJECT_SOURCE_DIR}/platform/xdg/*.h
    ${PROJECT_SOURCE_DIR}/platform/linux/*.cpp ${PROJECT_SOURCE_DIR}/platform/linux/*.h)
target_sources(dravin_platform PRIVATE ${_os_sources})
target_link_libraries(dravin_platform PRIVATE X11::X11 X11::Xext X11::Xfixes X11::Xrandr)
