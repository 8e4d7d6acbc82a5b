# The build-time generators of a cross build, built for the build machine: a sub-build of this
# same tree with the build machine's own compiler, asked for nothing but the generators
# (NOPEUSTESTI_HOST_TOOLS_ONLY), whose programs stand in for the targets of a native build.
include(ExternalProject)
set(HOST_TOOLS_DIR "${PROJECT_BINARY_DIR}/host-tools")
set(HOST_GLYPH_TABLE_GENERATOR "${HOST_TOOLS_DIR}/glyph_table_generator")
set(HOST_ICON_GENERATOR "${HOST_TOOLS_DIR}/icon_generator")
ExternalProject_Add(host_tools
  SOURCE_DIR "${PROJECT_SOURCE_DIR}"
  BINARY_DIR "${HOST_TOOLS_DIR}"
  # The sub-build's own environment: none of the cross build's compilers or pkg-config paths.
  CMAKE_COMMAND ${CMAKE_COMMAND} -E env --unset=CC --unset=CXX --unset=PKG_CONFIG_LIBDIR
    --unset=PKG_CONFIG_PATH --unset=PKG_CONFIG_SYSROOT_DIR ${CMAKE_COMMAND}
  CMAKE_ARGS -DNOPEUSTESTI_HOST_TOOLS_ONLY=ON -DCMAKE_BUILD_TYPE=Release
    -DNOPEUSTESTI_WERROR=${NOPEUSTESTI_WERROR} -DNOPEUSTESTI_TESTS=OFF
    -DNOPEUSTESTI_BENCHMARKS=OFF
  BUILD_COMMAND ${CMAKE_COMMAND} --build "${HOST_TOOLS_DIR}" --target glyph_table_generator
    icon_generator
  INSTALL_COMMAND ""
  BUILD_ALWAYS ON
  BUILD_BYPRODUCTS "${HOST_GLYPH_TABLE_GENERATOR}" "${HOST_ICON_GENERATOR}")
foreach(tool glyph_table_generator icon_generator)
  add_executable(${tool} IMPORTED GLOBAL)
  set_target_properties(${tool} PROPERTIES IMPORTED_LOCATION "${HOST_TOOLS_DIR}/${tool}")
  add_dependencies(${tool} host_tools)
endforeach()
