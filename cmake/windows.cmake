# The Windows build: the same program from the same sources, cross-built with mingw-w64
# (cmake/mingw-w64.cmake, scripts/windows.sh). The sources that call one system alone say so by
# their names (nopeustesti_sources_for_this_system in CMakeLists.txt): name_windows.cpp stands
# in for name_posix.cpp.

# Windows 10 and later; the wide (UTF-16) form of every Windows call; no min and max macros in
# the way of std::min and std::max. mingw's headers give M_PI and localtime_r only when asked.
add_compile_definitions(_WIN32_WINNT=0x0A00 UNICODE _UNICODE NOMINMAX _USE_MATH_DEFINES
  _POSIX_THREAD_SAFE_FUNCTIONS=200112L)
# The program's main is its own: SDL's headers do not rename it for SDL2main's WinMain.
add_compile_definitions(SDL_MAIN_HANDLED)
# The program file's resources: its icon and version (data/windows/nopeustesti.rc.in).
enable_language(RC)
# One program file with nothing beside it: the C and C++ runtimes and the threads library are
# linked in, so no mingw DLL has to travel with it.
add_link_options(-static -static-libgcc -static-libstdc++)
# The static form of every library found (zlib has an import library of its DLL beside it).
set(CMAKE_FIND_LIBRARY_SUFFIXES .a)

# Where an installer would put the program: a Windows path, so that the folder the build names
# as its installation is one to Windows too. The zip's program finds its catalogues beside
# itself wherever it is unpacked.
if(CMAKE_INSTALL_PREFIX_INITIALIZED_TO_DEFAULT)
  set(CMAKE_INSTALL_PREFIX "C:/Program Files/nopeustesti" CACHE PATH "Installation prefix"
    FORCE)
endif()

# How the program starts on Windows (its entry point and subsystem) is the program's own:
# NOPEUSTESTI_WINDOWS_LINK_OPTIONS adds what it needs to the program's link (-municode for a
# wmain, say).
set(NOPEUSTESTI_WINDOWS_LINK_OPTIONS "" CACHE STRING
  "Link options of the Windows program alone (entry point, subsystem)")
