# Windows back ends of the platform layer: GDI for the screen, pointer and text, user32 for
# hotkeys and timers, the registry for autostart.
file(GLOB _os_sources CONFIGURE_DEPENDS
    ${PROJECT_SOURCE_DIR}/platform/win/*.cpp ${PROJECT_SOURCE_DIR}/platform/win/*.h)
set(_factory ${PROJECT_SOURCE_DIR}/platform/win/PlatformFactory.cpp)
list(REMOVE_ITEM _os_sources ${_factory})
target_sources(dravin_platform PRIVATE ${_os_sources})
# Unicode everywhere: every call takes UTF-16; nothing goes through the ANSI code page.
target_compile_definitions(dravin_platform PUBLIC UNICODE _UNICODE WIN32_LEAN_AND_MEAN NOMINMAX
    _WIN32_WINNT=0x0601)
target_link_libraries(dravin_platform PUBLIC gdi32 user32 shell32 advapi32 ole32 comdlg32
    comctl32 msimg32 wtsapi32 dwmapi)

# As on Linux, the factory that hands the program its services is a library of its own.
add_library(dravin_platform_factory STATIC ${_factory})
target_link_libraries(dravin_platform_factory PUBLIC dravin::platform)
