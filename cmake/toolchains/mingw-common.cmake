# Shared part of the mingw-w64 toolchain files; the including file sets DRAVIN_MINGW_TRIPLE
# and CMAKE_SYSTEM_PROCESSOR first.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_VERSION 6.1)

# The posix thread model gives std::thread and std::mutex; its runtime is linked in
# statically so the .exe runs without any DLL beside it.
set(CMAKE_C_COMPILER ${DRAVIN_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${DRAVIN_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${DRAVIN_MINGW_TRIPLE}-windres)
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")

# Libraries built for the target by scripts/install-deps-windows.sh live outside the build
# tree, one prefix per target.
if(NOT DRAVIN_MINGW_PREFIX)
    if(DEFINED ENV{DRAVIN_MINGW_CACHE})
        set(DRAVIN_MINGW_PREFIX $ENV{DRAVIN_MINGW_CACHE}/${DRAVIN_MINGW_TRIPLE})
    else()
        set(DRAVIN_MINGW_PREFIX $ENV{HOME}/.cache/dravin-mingw/${DRAVIN_MINGW_TRIPLE})
    endif()
endif()
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES DRAVIN_MINGW_PREFIX)

set(CMAKE_FIND_ROOT_PATH /usr/${DRAVIN_MINGW_TRIPLE} ${DRAVIN_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# The .exe must run without DLLs beside it: the mingw zlib package ships both forms.
set(ZLIB_USE_STATIC_LIBS ON)

# Test and benchmark programs run through Wine (see scripts/wine-run.sh).
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/../../scripts/wine-run.sh)
