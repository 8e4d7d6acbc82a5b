# Cross-builds the Windows program (64-bit) with Debian's mingw-w64 compiler, its POSIX-threads
# flavour (std::thread and std::mutex need it). The libraries that mingw lacks come from
# scripts/windows-libraries.sh: NOPEUSTESTI_WINDOWS_PREFIX names the prefix it printed, and
# scripts/windows.sh passes it.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(NOPEUSTESTI_MINGW_HOST x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${NOPEUSTESTI_MINGW_HOST}-gcc-posix)
set(CMAKE_CXX_COMPILER ${NOPEUSTESTI_MINGW_HOST}-g++-posix)
set(CMAKE_RC_COMPILER ${NOPEUSTESTI_MINGW_HOST}-windres)

# The prefix reaches try_compile's projects too, which see only the variables named here.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES NOPEUSTESTI_WINDOWS_PREFIX)
if(NOT NOPEUSTESTI_WINDOWS_PREFIX AND DEFINED ENV{NOPEUSTESTI_WINDOWS_PREFIX})
  set(NOPEUSTESTI_WINDOWS_PREFIX "$ENV{NOPEUSTESTI_WINDOWS_PREFIX}")
endif()
set(CMAKE_FIND_ROOT_PATH /usr/${NOPEUSTESTI_MINGW_HOST} ${NOPEUSTESTI_WINDOWS_PREFIX})
# Programs (msgfmt, the build machine's tools) are the build machine's own; libraries, headers
# and packages only ever the Windows ones.
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# pkg-config (cairo's .pc) reads the prefix's files alone, not the build machine's.
set(ENV{PKG_CONFIG_LIBDIR}
  "${NOPEUSTESTI_WINDOWS_PREFIX}/lib/pkgconfig:/usr/${NOPEUSTESTI_MINGW_HOST}/lib/pkgconfig")
set(ENV{PKG_CONFIG_PATH} "")
set(ENV{PKG_CONFIG_SYSROOT_DIR} "")

