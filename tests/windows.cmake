# The tests of the Windows build, run under Wine here (or on Windows itself): the unit and flow
# tests of the program's own code and the SDL platform's on its dummy driver. Those that
# exercise Linux alone stay with the Linux build: NOPEUSTESTI_TESTS_NOT_FOR_WINDOWS names them
# and says why. So do, whole, the end-to-end tests of e2e/ (they drive the Linux program through
# Xlib and XTest, pseudo-terminals, fork and strace; scripts/windows-test.sh checks the Windows
# program end to end instead) and the scripts' tests of the build machine's files (the
# formatting, the floors, the catalogues, the manual page, the completions, the JSON Schemas,
# the subproject and the Debian packages), which the Linux build runs on the same sources.

# Under Wine, in a Wine prefix of the build folder's own, without Wine's chatter.
if(CMAKE_CROSSCOMPILING)
  find_program(NOPEUSTESTI_WINE NAMES wine64 wine PATHS /usr/lib/wine NO_CMAKE_FIND_ROOT_PATH
    REQUIRED)
  set(WINE_PREFIX "${PROJECT_BINARY_DIR}/wine")
  set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_COMMAND} -E env "WINEPREFIX=${WINE_PREFIX}"
    WINEDEBUG=-all "${NOPEUSTESTI_WINE}")
endif()

set(WINDOWS_TEST_FOLDERS text files console run_data shell bench results report measure compare
  listing launch flow)
set(UNIT_TEST_SOURCES "")
foreach(folder IN LISTS WINDOWS_TEST_FOLDERS)
  file(GLOB_RECURSE folder_sources CONFIGURE_DEPENDS ${folder}/*.cpp)
  list(APPEND UNIT_TEST_SOURCES ${folder_sources})
endforeach()
# The tests that a broken promise stops the program need the checks compiled in.
if(NOT NOPEUSTESTI_ASSERTIONS)
  list(FILTER UNIT_TEST_SOURCES EXCLUDE REGEX "_death_test\\.cpp$")
endif()
file(GLOB_RECURSE TEST_SUPPORT_SOURCES CONFIGURE_DEPENDS support/*.cpp)
file(GLOB_RECURSE SDL_TEST_SOURCES CONFIGURE_DEPENDS platform/sdl/*.cpp)

include(windows_tests.cmake)
foreach(test IN LISTS NOPEUSTESTI_TESTS_NOT_FOR_WINDOWS)
  if(NOT EXISTS "${CMAKE_CURRENT_SOURCE_DIR}/${test}")
    message(FATAL_ERROR "tests/${test}, named in tests/windows_tests.cmake, is no longer there")
  endif()
endforeach()
foreach(list_name UNIT_TEST_SOURCES TEST_SUPPORT_SOURCES SDL_TEST_SOURCES)
  nopeustesti_sources_for_this_system(${list_name})
  foreach(test IN LISTS NOPEUSTESTI_TESTS_NOT_FOR_WINDOWS)
    list(REMOVE_ITEM ${list_name} "${CMAKE_CURRENT_SOURCE_DIR}/${test}")
  endforeach()
endforeach()

# The tests' own POSIX set-up calls, in their Windows forms, before anything else.
set(WINDOWS_TEST_OPTIONS -include "${CMAKE_CURRENT_SOURCE_DIR}/support/windows_posix.h")

add_library(nopeustesti_test_support STATIC ${TEST_SUPPORT_SOURCES})
target_include_directories(nopeustesti_test_support PUBLIC .)
target_compile_options(nopeustesti_test_support PUBLIC ${WINDOWS_TEST_OPTIONS})
target_link_libraries(nopeustesti_test_support PUBLIC nopeustesti_core nopeustesti_png
  GTest::gtest)
target_compile_definitions(nopeustesti_test_support PRIVATE
  NOPEUSTESTI_CATALOGUE_DIR="${CATALOGUE_DIR}")
add_dependencies(nopeustesti_test_support catalogues)

add_executable(nopeustesti_tests ${UNIT_TEST_SOURCES})
target_link_libraries(nopeustesti_tests PRIVATE nopeustesti_test_support GTest::gtest_main)
target_compile_definitions(nopeustesti_tests PRIVATE
  NOPEUSTESTI_TEST_VERSION="${PROJECT_VERSION}"
  NOPEUSTESTI_LINGUAS="${PROJECT_SOURCE_DIR}/po/LINGUAS"
  NOPEUSTESTI_DRIFT_EXPORTS="${CMAKE_CURRENT_SOURCE_DIR}/compare/drift"
  NOPEUSTESTI_CATALOGUE_DIR="${CATALOGUE_DIR}"
  NOPEUSTESTI_PO_DIR="${PROJECT_SOURCE_DIR}/po")
gtest_discover_tests(nopeustesti_tests DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
  PROPERTIES LABELS unit)

add_executable(nopeustesti_sdl_tests ${SDL_TEST_SOURCES})
target_compile_options(nopeustesti_sdl_tests PRIVATE ${WINDOWS_TEST_OPTIONS})
target_link_libraries(nopeustesti_sdl_tests PRIVATE nopeustesti_sdl nopeustesti_core
  GTest::gtest_main)
gtest_discover_tests(nopeustesti_sdl_tests DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
  PROPERTIES LABELS sdl ENVIRONMENT "SDL_VIDEODRIVER=dummy;SDL_AUDIODRIVER=dummy")
