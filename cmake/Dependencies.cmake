# Finds every library the build needs; stops with a clear message when one is missing.
# scripts/install-deps.sh installs all of them on Debian.

set(_dravin_hint "run scripts/install-deps.sh to install the project's Debian packages")
if(WIN32 AND CMAKE_CROSSCOMPILING)
    # Cross-builds take their libraries from the per-target prefix the script fills.
    set(_dravin_hint "run scripts/install-deps-windows.sh to build them for ${CMAKE_SYSTEM_PROCESSOR} into ${DRAVIN_MINGW_PREFIX}")
endif()

find_package(JPEG)
if(NOT JPEG_FOUND)
    message(FATAL_ERROR "libjpeg-turbo was not found (libjpeg62-turbo-dev): ${_dravin_hint}")
endif()
find_package(PNG)
if(NOT PNG_FOUND)
    message(FATAL_ERROR "libpng was not found (libpng-dev): ${_dravin_hint}")
endif()

# The text index: Tesseract (with Leptonica, its image library) recognizes the words, SQLite
# with FTS5 stores them. Code links Dravin::Tesseract and Dravin::SQLite3 on every edition.
find_package(SQLite3)
if(NOT SQLite3_FOUND)
    message(FATAL_ERROR "SQLite 3 was not found (libsqlite3-dev): ${_dravin_hint}")
endif()
add_library(Dravin::SQLite3 INTERFACE IMPORTED)
target_link_libraries(Dravin::SQLite3 INTERFACE SQLite::SQLite3)

add_library(Dravin::Tesseract INTERFACE IMPORTED)
if(WIN32 AND CMAKE_CROSSCOMPILING)
    # Static libraries of the target prefix: Tesseract 5.3 names its library after the
    # version, Leptonica after its full one.
    find_path(DRAVIN_TESSERACT_INCLUDE_DIR tesseract/baseapi.h)
    find_library(DRAVIN_TESSERACT_LIBRARY NAMES tesseract53 tesseract)
    find_path(DRAVIN_LEPTONICA_INCLUDE_DIR leptonica/allheaders.h)
    find_library(DRAVIN_LEPTONICA_LIBRARY NAMES leptonica-1.82.0 leptonica)
    foreach(_part DRAVIN_TESSERACT_INCLUDE_DIR DRAVIN_TESSERACT_LIBRARY
            DRAVIN_LEPTONICA_INCLUDE_DIR DRAVIN_LEPTONICA_LIBRARY)
        if(NOT ${_part})
            message(FATAL_ERROR "Tesseract or Leptonica was not found (${_part}): ${_dravin_hint}")
        endif()
    endforeach()
    find_package(ZLIB)
    if(NOT ZLIB_FOUND)
        message(FATAL_ERROR "zlib was not found (libz-mingw-w64-dev): ${_dravin_hint}")
    endif()
    target_include_directories(Dravin::Tesseract INTERFACE
        ${DRAVIN_TESSERACT_INCLUDE_DIR} ${DRAVIN_LEPTONICA_INCLUDE_DIR})
    target_link_libraries(Dravin::Tesseract INTERFACE ${DRAVIN_TESSERACT_LIBRARY}
        ${DRAVIN_LEPTONICA_LIBRARY} PNG::PNG JPEG::JPEG ZLIB::ZLIB ws2_32)

    # The language data (English and Simplified Chinese) lives beside dravin.exe, in tessdata/;
    # the script takes it from Debian's packages into the cache, next to the target prefixes.
    get_filename_component(_tessdata_cache ${DRAVIN_MINGW_PREFIX}/../tessdata ABSOLUTE)
    set(DRAVIN_TESSDATA_DIR ${CMAKE_BINARY_DIR}/bin/tessdata CACHE INTERNAL "")
    set(DRAVIN_TESSDATA_FILES "" CACHE INTERNAL "")
    foreach(_lang chi_sim eng)
        if(NOT EXISTS ${_tessdata_cache}/${_lang}.traineddata)
            message(FATAL_ERROR "Tesseract's ${_lang}.traineddata is not in ${_tessdata_cache}: "
                "${_dravin_hint}")
        endif()
        configure_file(${_tessdata_cache}/${_lang}.traineddata
            ${DRAVIN_TESSDATA_DIR}/${_lang}.traineddata COPYONLY)
        list(APPEND DRAVIN_TESSDATA_FILES ${DRAVIN_TESSDATA_DIR}/${_lang}.traineddata)
    endforeach()
    set(DRAVIN_TESSDATA_FILES ${DRAVIN_TESSDATA_FILES} CACHE INTERNAL "")
else()
    find_package(PkgConfig)
    if(PkgConfig_FOUND)
        pkg_check_modules(DRAVIN_TESSERACT IMPORTED_TARGET tesseract>=5 lept)
    endif()
    if(NOT DRAVIN_TESSERACT_FOUND)
        message(FATAL_ERROR "Tesseract 5 and Leptonica were not found (libtesseract-dev, "
            "libleptonica-dev, pkg-config): ${_dravin_hint}")
    endif()
    target_link_libraries(Dravin::Tesseract INTERFACE PkgConfig::DRAVIN_TESSERACT)
endif()

if(CMAKE_SYSTEM_NAME STREQUAL "Linux")
    find_package(X11)
    foreach(_part X11_FOUND X11_Xext_FOUND X11_Xfixes_FOUND X11_Xrandr_FOUND X11_Xss_FOUND)
        if(NOT ${_part})
            message(FATAL_ERROR "X11 development files are missing (${_part}): ${_dravin_hint}")
        endif()
    endforeach()

    # The Wayland back end: wayland-client and its protocol tools, PipeWire, Qt D-Bus. The
    # versions asked for are Debian 12's, the oldest the build is tested with. Built by default
    # where all of them are found; without it a Wayland session is served through XWayland.
    set(_wayland_missing "")
    find_package(PkgConfig QUIET)
    if(PkgConfig_FOUND)
        pkg_check_modules(WAYLAND_CLIENT IMPORTED_TARGET GLOBAL wayland-client>=1.21)
        pkg_check_modules(WAYLAND_SCANNER wayland-scanner>=1.21)
        pkg_check_modules(WAYLAND_PROTOCOLS wayland-protocols>=1.31)
        pkg_check_modules(PIPEWIRE IMPORTED_TARGET GLOBAL libpipewire-0.3>=0.3.65)
        if(NOT WAYLAND_CLIENT_FOUND OR NOT WAYLAND_SCANNER_FOUND)
            list(APPEND _wayland_missing "wayland-client and wayland-scanner 1.21 (libwayland-dev)")
        endif()
        if(NOT WAYLAND_PROTOCOLS_FOUND)
            list(APPEND _wayland_missing "wayland-protocols 1.31 (wayland-protocols)")
        endif()
        if(NOT PIPEWIRE_FOUND)
            list(APPEND _wayland_missing "PipeWire 0.3.65 (libpipewire-0.3-dev)")
        endif()
    else()
        list(APPEND _wayland_missing "pkg-config (pkg-config)")
    endif()
    find_package(Qt6 QUIET COMPONENTS Core DBus)
    if(NOT Qt6_FOUND)
        list(APPEND _wayland_missing "Qt 6 Core and D-Bus (qt6-base-dev)")
    endif()
    set(_wayland_default ON)
    if(_wayland_missing)
        set(_wayland_default OFF)
    endif()
    option(DRAVIN_WAYLAND "Build the Wayland back end (screen copy, portal screen cast and hotkeys)"
        ${_wayland_default})
    list(JOIN _wayland_missing ", " _wayland_missing)
    if(DRAVIN_WAYLAND AND _wayland_missing)
        message(FATAL_ERROR "The Wayland back end needs ${_wayland_missing}: ${_dravin_hint}, "
            "or configure with -DDRAVIN_WAYLAND=OFF to build without it")
    elseif(NOT DRAVIN_WAYLAND AND _wayland_missing)
        message(WARNING "Building without the Wayland back end, for want of ${_wayland_missing}; "
            "a Wayland session is served through XWayland")
    elseif(NOT DRAVIN_WAYLAND)
        message(STATUS "Building without the Wayland back end (DRAVIN_WAYLAND=OFF)")
    endif()
    if(DRAVIN_WAYLAND)
        pkg_get_variable(DRAVIN_WAYLAND_SCANNER wayland-scanner wayland_scanner)
        pkg_get_variable(DRAVIN_WAYLAND_PROTOCOLS_DIR wayland-protocols pkgdatadir)
        include(WaylandProtocols)
    endif()
else()
    set(DRAVIN_WAYLAND OFF)
endif()

if(DRAVIN_BUILD_GUI)
    find_package(Qt6 COMPONENTS Core DBus Gui Widgets Test)
    if(NOT Qt6_FOUND)
        message(FATAL_ERROR "Qt 6 was not found (qt6-base-dev): ${_dravin_hint}")
    endif()
    # The window's native names (its X window, its Wayland surface) come through Qt's platform
    # plugin interface, whose header Debian packages apart.
    get_target_property(_qt_gui_private Qt6::GuiPrivate INTERFACE_INCLUDE_DIRECTORIES)
    find_file(DRAVIN_QPA_NATIVE_INTERFACE qpa/qplatformnativeinterface.h
        PATHS ${_qt_gui_private} NO_DEFAULT_PATH)
    if(NOT DRAVIN_QPA_NATIVE_INTERFACE)
        message(FATAL_ERROR "Qt 6's platform headers were not found (qt6-base-private-dev): "
            "${_dravin_hint}")
    endif()
endif()

if(DRAVIN_BUILD_TESTS)
    find_package(GTest)
    if(NOT GTest_FOUND)
        message(FATAL_ERROR "GoogleTest was not found (libgtest-dev): ${_dravin_hint}")
    endif()
endif()
if(DRAVIN_BUILD_BENCH)
    find_package(benchmark)
    if(NOT benchmark_FOUND)
        message(FATAL_ERROR "Google Benchmark was not found (libbenchmark-dev): ${_dravin_hint}")
    endif()
endif()
