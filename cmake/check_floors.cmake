# Fails when a source file includes a header of a floor above its own. Each folder of src/ sits
# on one floor; a file may include headers of its own folder, of the folder it sits in (a
# platform's common headers) and of any lower floor, never of a higher one or of another folder
# of its own floor. Run as: cmake -DSOURCE_DIR=<dir holding src/> -P check_floors.cmake
#
# The floors, lowest first. A folder not listed here fails the check, so that a new folder gets
# a floor when it is made.
set(floors
  "text"
  "files files/posix files/windows console"
  "platform platform/headless platform/sdl"
  "run_data"
  "bench results shell report"
  "measure compare listing"
  "launch"
  "."
)

if(NOT SOURCE_DIR)
  message(FATAL_ERROR "check_floors: give -DSOURCE_DIR=<the folder that holds src/>")
endif()

set(level 0)
foreach(floor IN LISTS floors)
  separate_arguments(folders UNIX_COMMAND "${floor}")
  foreach(folder IN LISTS folders)
    set(floor_of_${folder} ${level})
  endforeach()
  math(EXPR level "${level} + 1")
endforeach()

file(GLOB_RECURSE sources RELATIVE "${SOURCE_DIR}/src" "${SOURCE_DIR}/src/*.h"
  "${SOURCE_DIR}/src/*.cpp")
# A wrong folder (another project's, when built inside one) would pass with nothing read.
if(NOT sources)
  message(FATAL_ERROR "check_floors: no sources under ${SOURCE_DIR}/src")
endif()
set(faults "")
foreach(source IN LISTS sources)
  get_filename_component(folder "${source}" DIRECTORY)
  if(folder STREQUAL "")
    set(folder ".")
  endif()
  if(NOT DEFINED floor_of_${folder})
    string(APPEND faults "\n  src/${source}: its folder src/${folder} has no floor")
    continue()
  endif()
  file(STRINGS "${SOURCE_DIR}/src/${source}" includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
  foreach(line IN LISTS includes)
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]*)\".*" "\\1" header "${line}")
    if(NOT EXISTS "${SOURCE_DIR}/src/${header}")
      continue()  # a header of its own folder named without its folder, or a generated one
    endif()
    get_filename_component(target "${header}" DIRECTORY)
    if(target STREQUAL "")
      set(target ".")
    endif()
    if(target STREQUAL folder OR NOT DEFINED floor_of_${target})
      continue()
    endif()
    # A folder's parent holds what its subfolders share (platform/ for platform/sdl/).
    string(FIND "${folder}/" "${target}/" at)
    if(at EQUAL 0 AND NOT target STREQUAL ".")
      continue()
    endif()
    if(NOT floor_of_${target} LESS floor_of_${folder})
      string(APPEND faults "\n  src/${source} includes \"${header}\": src/${target} is not below src/${folder}")
    endif()
  endforeach()
endforeach()

if(faults)
  message(FATAL_ERROR "Includes that run up or across the floors:${faults}")
endif()
