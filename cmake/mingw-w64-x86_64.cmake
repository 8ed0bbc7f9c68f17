# Cross-compiling for 64-bit Windows with Debian's MinGW-w64 (g++-mingw-w64-x86-64-posix).
#
# The libraries Debian has no Windows build of are cross-built by scripts/windows-deps.sh into a
# prefix outside the checkout; BRICKWALD_WINDOWS_DEPS names it (cache variable or environment),
# and by default the prefix of the last build is used. zlib comes from libz-mingw-w64-dev.
# Programs link libgcc, libstdc++ and winpthread statically, so they run under Wine (or on
# Windows) without extra DLLs. Test programs run through scripts/wine-run.sh.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(BRICKWALD_MINGW_TRIPLE x86_64-w64-mingw32)
# The posix thread model: std::thread, std::mutex and std::condition_variable need it.
set(CMAKE_C_COMPILER ${BRICKWALD_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${BRICKWALD_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${BRICKWALD_MINGW_TRIPLE}-windres)

if(NOT BRICKWALD_WINDOWS_DEPS)
  if(DEFINED ENV{BRICKWALD_WINDOWS_DEPS} AND NOT "$ENV{BRICKWALD_WINDOWS_DEPS}" STREQUAL "")
    set(BRICKWALD_WINDOWS_DEPS "$ENV{BRICKWALD_WINDOWS_DEPS}")
  elseif(DEFINED ENV{XDG_CACHE_HOME} AND NOT "$ENV{XDG_CACHE_HOME}" STREQUAL "")
    set(BRICKWALD_WINDOWS_DEPS "$ENV{XDG_CACHE_HOME}/brickwald-windows-deps/current")
  else()
    set(BRICKWALD_WINDOWS_DEPS "$ENV{HOME}/.cache/brickwald-windows-deps/current")
  endif()
endif()
# try_compile projects read this file again; hand them the same prefix.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES BRICKWALD_WINDOWS_DEPS)

set(CMAKE_FIND_ROOT_PATH /usr/${BRICKWALD_MINGW_TRIPLE} ${BRICKWALD_WINDOWS_DEPS})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# pkg-config sees only the Windows libraries.
set(ENV{PKG_CONFIG_LIBDIR}
    "${BRICKWALD_WINDOWS_DEPS}/lib/pkgconfig:/usr/${BRICKWALD_MINGW_TRIPLE}/lib/pkgconfig")
set(ENV{PKG_CONFIG_PATH} "")
set(ENV{PKG_CONFIG_SYSROOT_DIR} "")

# libz-mingw-w64-dev ships a DLL import library too; take the static one.
set(ZLIB_USE_STATIC_LIBS ON)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

# ctest and gtest_discover_tests run the programs through Wine.
set(CMAKE_CROSSCOMPILING_EMULATOR "${CMAKE_CURRENT_LIST_DIR}/../scripts/wine-run.sh")
