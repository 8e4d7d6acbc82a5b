# The Windows program as a zip (cpack -G ZIP, which scripts/windows.sh runs): one folder with
# the program, its catalogues where it looks for them (locale/ beside it), the fonts that the
# chart draws with (Windows has no DejaVu; the program registers them for itself alone), and
# the licence of everything linked into it (data/windows/LICENCES.txt says which is which).
set(NOPEUSTESTI_DEJAVU_DIR "/usr/share/fonts/truetype/dejavu" CACHE PATH
  "Where the build machine keeps the DejaVu fonts (Debian's fonts-dejavu-core)")
set(NOPEUSTESTI_DEJAVU_COPYRIGHT "/usr/share/doc/fonts-dejavu-core/copyright" CACHE FILEPATH
  "The DejaVu fonts' licence")
set(WINDOWS_FONTS "${NOPEUSTESTI_DEJAVU_DIR}/DejaVuSans.ttf"
  "${NOPEUSTESTI_DEJAVU_DIR}/DejaVuSans-Bold.ttf")
foreach(file IN LISTS WINDOWS_FONTS ITEMS "${NOPEUSTESTI_DEJAVU_COPYRIGHT}")
  if(NOT EXISTS "${file}")
    message(FATAL_ERROR "${file} not found: install fonts-dejavu-core")
  endif()
endforeach()
set(WINDOWS_LICENCES "${NOPEUSTESTI_WINDOWS_PREFIX}/licences")
if(NOT EXISTS "${WINDOWS_LICENCES}/SDL2")
  message(FATAL_ERROR "The libraries' licences are not in ${WINDOWS_LICENCES}: run "
    "scripts/windows-libraries.sh and pass the prefix it prints as NOPEUSTESTI_WINDOWS_PREFIX")
endif()

# The icon that Explorer and the taskbar show, and the version that the file's properties give.
# (The icon is drawn in a build with the window.)
if(WINDOWS_ICON)
  set(WINDOWS_RESOURCES "${GENERATED_DIR}/nopeustesti.rc")
  set(RC_VERSION "${PROJECT_VERSION_MAJOR},${PROJECT_VERSION_MINOR},${PROJECT_VERSION_PATCH},0")
  configure_file(data/windows/nopeustesti.rc.in "${WINDOWS_RESOURCES}" @ONLY)
  target_sources(nopeustesti PRIVATE "${WINDOWS_RESOURCES}")
  set_source_files_properties("${WINDOWS_RESOURCES}" PROPERTIES OBJECT_DEPENDS "${WINDOWS_ICON}")
  set(CPACK_NSIS_MUI_ICON "${WINDOWS_ICON}")
  set(CPACK_NSIS_MUI_UNIICON "${WINDOWS_ICON}")
endif()

install(TARGETS nopeustesti RUNTIME DESTINATION .)
foreach(language IN LISTS CATALOGUE_LANGUAGES)
  install(FILES "${CATALOGUE_DIR}/${language}/LC_MESSAGES/nopeustesti.mo"
    DESTINATION locale/${language}/LC_MESSAGES)
endforeach()
install(FILES ${WINDOWS_FONTS} DESTINATION fonts)
install(FILES data/windows/LICENCES.txt DESTINATION licences)
install(FILES LICENSE DESTINATION licences/nopeustesti)
install(DIRECTORY "${WINDOWS_LICENCES}/" DESTINATION licences)
install(FILES "${NOPEUSTESTI_DEJAVU_COPYRIGHT}" DESTINATION licences/fonts-dejavu
  RENAME copyright.txt)

# The installer, a second form where NSIS is there (scripts/windows.sh makes it then): into
# Program Files, with an entry in the Start menu and an uninstaller.
find_program(NOPEUSTESTI_MAKENSIS makensis)
set(CPACK_PACKAGE_INSTALL_DIRECTORY nopeustesti)
set(CPACK_NSIS_INSTALL_ROOT "$PROGRAMFILES64")
set(CPACK_NSIS_PACKAGE_NAME "nopeustesti ${PROJECT_VERSION}")
set(CPACK_NSIS_DISPLAY_NAME "nopeustesti ${PROJECT_VERSION}")
set(CPACK_PACKAGE_EXECUTABLES nopeustesti Nopeustesti)
set(CPACK_NSIS_INSTALLED_ICON_NAME nopeustesti.exe)
set(CPACK_RESOURCE_FILE_LICENSE "${PROJECT_SOURCE_DIR}/LICENSE")
set(CPACK_NSIS_ENABLE_UNINSTALL_BEFORE_INSTALL ON)

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME nopeustesti)
set(CPACK_PACKAGE_VENDOR "The nopeustesti developers")
set(CPACK_PACKAGE_FILE_NAME "nopeustesti-${PROJECT_VERSION}-windows-x64")
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
set(CPACK_STRIP_FILES ON)
if(PROJECT_IS_TOP_LEVEL)
  include(CPack)
endif()
