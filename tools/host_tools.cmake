# In a cross build the generators and the packer run on the build machine, so
# they are built for it: the same sources configured again, without the
# toolchain file, in build/<tree>/host-tools (CORVALANE_TOOLS_ONLY). The
# archive they pack is the one a native build packs, byte for byte.
include(ExternalProject)

set(host_tools_dir "${CMAKE_BINARY_DIR}/host-tools")
set(host_tools_programs pack_assets make_workload_inputs make_dijkstra_graph)
set(CORVALANE_PACK_ASSETS "${host_tools_dir}/tools/pack_assets")
set(CORVALANE_MAKE_WORKLOAD_INPUTS "${host_tools_dir}/tools/make_workload_inputs")
set(CORVALANE_MAKE_DIJKSTRA_GRAPH "${host_tools_dir}/tools/make_dijkstra_graph")

ExternalProject_Add(corvalane_host_tools
  SOURCE_DIR "${CMAKE_SOURCE_DIR}"
  BINARY_DIR "${host_tools_dir}"
  CMAKE_GENERATOR "${CMAKE_GENERATOR}"
  CMAKE_ARGS -DCORVALANE_TOOLS_ONLY=ON -DCMAKE_BUILD_TYPE=${CMAKE_BUILD_TYPE}
  BUILD_COMMAND ${CMAKE_COMMAND} --build "${host_tools_dir}" --target ${host_tools_programs}
  INSTALL_COMMAND ""
  # The tree's own build decides what is out of date.
  BUILD_ALWAYS TRUE
  BUILD_BYPRODUCTS ${CORVALANE_PACK_ASSETS} ${CORVALANE_MAKE_WORKLOAD_INPUTS}
                   ${CORVALANE_MAKE_DIJKSTRA_GRAPH})
