# The road graph of the Dijkstra workload, made from a fixed seed.
add_executable(make_dijkstra_graph make_dijkstra_graph.cc)
target_link_libraries(make_dijkstra_graph PRIVATE corvalane_flags)
target_include_directories(make_dijkstra_graph PRIVATE ${CMAKE_SOURCE_DIR})

set(dijkstra_graph_dir "${CMAKE_CURRENT_BINARY_DIR}/dijkstra_graph")
set(dijkstra_graph "${dijkstra_graph_dir}/workload/dijkstra-osm.json")
add_custom_command(
  OUTPUT "${dijkstra_graph}"
  COMMAND make_dijkstra_graph "${dijkstra_graph}"
  DEPENDS make_dijkstra_graph
  COMMENT "Generating the Dijkstra road graph"
  VERBATIM)
list(APPEND CORVALANE_GENERATED_ASSET_DIRS "${dijkstra_graph_dir}")
list(APPEND CORVALANE_GENERATED_ASSETS "${dijkstra_graph}")
