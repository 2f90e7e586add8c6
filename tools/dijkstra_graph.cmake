# The road graph of the Dijkstra workload, made from a fixed seed.
set(dijkstra_graph_dir "${CMAKE_CURRENT_BINARY_DIR}/dijkstra_graph")
set(dijkstra_graph "${dijkstra_graph_dir}/workload/dijkstra-osm.json")
add_custom_command(
  OUTPUT "${dijkstra_graph}"
  COMMAND ${CORVALANE_MAKE_DIJKSTRA_GRAPH} "${dijkstra_graph}"
  DEPENDS ${CORVALANE_MAKE_DIJKSTRA_GRAPH}
  COMMENT "Generating the Dijkstra road graph"
  VERBATIM)
list(APPEND CORVALANE_GENERATED_ASSET_DIRS "${dijkstra_graph_dir}")
list(APPEND CORVALANE_GENERATED_ASSETS "${dijkstra_graph}")
