# Cross-compiles for 64-bit Windows with Debian's mingw-w64, finding libraries only in the Windows
# prefix that tools/windows.sh builds (CORVANE_WINDOWS_PREFIX), never the host's.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CORVANE_MINGW_TRIPLET x86_64-w64-mingw32)

set(CMAKE_C_COMPILER ${CORVANE_MINGW_TRIPLET}-gcc)
set(CMAKE_CXX_COMPILER ${CORVANE_MINGW_TRIPLET}-g++)
set(CMAKE_RC_COMPILER ${CORVANE_MINGW_TRIPLET}-windres)

# The prefix reaches try_compile projects through the environment as well as the cache.
if(NOT CORVANE_WINDOWS_PREFIX)
    set(CORVANE_WINDOWS_PREFIX "$ENV{CORVANE_WINDOWS_PREFIX}")
endif()
set(ENV{CORVANE_WINDOWS_PREFIX} "${CORVANE_WINDOWS_PREFIX}")
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES CORVANE_WINDOWS_PREFIX)

set(CMAKE_FIND_ROOT_PATH ${CORVANE_WINDOWS_PREFIX} /usr/${CORVANE_MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# pkg-config reads only the prefix's .pc files, so no host library can slip into the link.
if(CORVANE_WINDOWS_PREFIX)
    set(ENV{PKG_CONFIG_LIBDIR} "${CORVANE_WINDOWS_PREFIX}/lib/pkgconfig")
    set(ENV{PKG_CONFIG_PATH} "")
endif()

# The C and C++ runtimes go into each binary, so that only the libraries built here ship beside it. No
# link time stamp: two builds of the same sources give the same bytes.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static-libgcc -static-libstdc++ -Wl,--no-insert-timestamp")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static-libgcc -static-libstdc++ -Wl,--no-insert-timestamp")
