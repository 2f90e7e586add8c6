#include "corvalane/workload/dijkstra_workload.h"

#include <jansson.h>

#include <climits>
#include <memory>

#include "base/asset_manager.h"
#include "base/check.h"
#include "base/file_asset.h"
#include "base/logging.h"

namespace {

struct JsonDeleter {
  void operator()(json_t* json) const { json_decref(json); }
};

// A JSON integer as the signed 32-bit value the graph keeps, wrapping.
int32_t int32_of(const json_t* value) {
  return static_cast<int32_t>(static_cast<uint32_t>(json_integer_value(value)));
}

// An index of the document as an unsigned number, so that a negative index
// compares as out of range.
uint64_t index_of(const json_t* value) {
  return static_cast<uint64_t>(json_integer_value(value));
}

}  // namespace

bool DijkstraInputParser::parse_json(const std::string& text) {
  labels_.clear();
  destinations_.clear();
  graphs_.clear();
  num_nodes_ = 0;
  edge_count_ = 0;

  json_error_t error;
  std::unique_ptr<json_t, JsonDeleter> root(json_loads(text.c_str(), 0, &error));
  if (root == nullptr) {
    CV_LOG(kFatal) << "Failed parsing graph for Dijkstra workload";
    return false;
  }

  const json_t* count = json_object_get(root.get(), "num_nodes");
  if (!json_is_integer(count)) {
    CV_LOG(kFatal) << "Failed reading integer for Dijkstra workload: num_nodes";
  } else {
    num_nodes_ = int32_of(count);
  }
  // Checked before anything is sized by N: one search queues every node.
  if (!CV_SOFT_CHECK_MSG(num_nodes_ >= 0, "num_nodes_ >= 0") ||
      !CV_SOFT_CHECK_MSG(num_nodes_ <= kDijkstraPoolNodes, "num_nodes_ <= kDijkstraPoolNodes")) {
    return false;
  }

  const json_t* labels = json_object_get(root.get(), "labels");
  bool all_strings = json_is_array(labels);
  if (all_strings) {
    for (size_t i = 0; i < json_array_size(labels); ++i) {
      const json_t* label = json_array_get(labels, i);
      if (!json_is_string(label)) {
        all_strings = false;
        break;
      }
      labels_.emplace_back(json_string_value(label), json_string_length(label));
    }
  }
  // Without a full list of strings the indices stand in, after whatever
  // strings came first.
  if (!all_strings) {
    for (int i = 0; i < num_nodes_; ++i)
      labels_.push_back(std::to_string(i));
  }
  if (!CV_SOFT_CHECK_MSG(labels_.size() == static_cast<size_t>(num_nodes_),
                         "labels_.size() == num_nodes_")) {
    return false;
  }

  const json_t* destinations = json_object_get(root.get(), "destinations");
  if (!json_is_array(destinations)) {
    CV_LOG(kFatal) << "Failed reading destinations for Dijkstra workload:";
  } else {
    for (size_t i = 0; i < json_array_size(destinations); ++i) {
      const json_t* destination = json_array_get(destinations, i);
      if (!json_is_integer(destination)) {
        CV_LOG(kFatal) << "Failed reading a destination for Dijkstra workload:";
        break;
      }
      if (!CV_SOFT_CHECK_MSG(index_of(destination) < static_cast<uint64_t>(num_nodes_),
                             "destination < num_nodes_")) {
        return false;
      }
      destinations_.push_back(index_of(destination));
    }
  }

  graphs_.resize(static_cast<size_t>(copies_));
  for (std::vector<GraphNode>& graph : graphs_) {
    graph.resize(static_cast<size_t>(num_nodes_));
    for (int i = 0; i < num_nodes_; ++i)
      graph[i].init(labels_[i]);
  }

  if (!read_adjacency(json_object_get(root.get(), "adjacency_lists"))) {
    graphs_.clear();
    return false;
  }
  return true;
}

bool DijkstraInputParser::read_adjacency(json_t* lists) {
  if (!json_is_array(lists)) {
    CV_LOG(kFatal) << "Failed reading adjacency lists for Dijkstra workload";
    return true;
  }
  const uint64_t n = static_cast<uint64_t>(num_nodes_);
  struct Edge {
    uint64_t from;
    uint64_t to;
    int weight;
  };
  std::vector<Edge> edges;
  for (size_t i = 0; i < json_array_size(lists); ++i) {
    const json_t* list = json_array_get(lists, i);
    if (!json_is_array(list)) {
      CV_LOG(kFatal) << "Failed reading adjacency list for Dijkstra workload";
      break;
    }
    const json_t* from = json_array_get(list, 0);
    if (!json_is_integer(from)) {
      CV_LOG(kFatal) << "Failed reading source node for Dijkstra workload";
      continue;
    }
    const size_t size = json_array_size(list);
    if (size < 2)
      continue;
    const uint64_t from_node = index_of(from);
    if (!CV_SOFT_CHECK_MSG(from_node < n, "from_node < num_nodes_"))
      return false;
    for (size_t j = 1; j < size; ++j) {
      const json_t* edge = json_array_get(list, j);
      if (!json_is_array(edge)) {
        CV_LOG(kFatal) << "Failed reading an edge for Dijkstra workload";
        break;
      }
      const json_t* to = json_array_get(edge, 0);
      if (!json_is_integer(to)) {
        CV_LOG(kFatal) << "Failed reading destination node for Dijkstra workload";
        break;
      }
      const json_t* weight = json_array_get(edge, 1);
      if (!json_is_integer(weight)) {
        CV_LOG(kFatal) << "Failed reading a weight for Dijkstra workload";
        break;
      }
      const uint64_t to_node = index_of(to);
      if (!CV_SOFT_CHECK_MSG(to_node < n, "to_node < num_nodes_"))
        return false;
      // A negative weight could lower the distance of a node already taken
      // from the queue, whose entry is no longer in the heap.
      const int edge_weight = int32_of(weight);
      if (!CV_SOFT_CHECK_MSG(edge_weight >= 0, "weight >= 0"))
        return false;
      edges.push_back({from_node, to_node, edge_weight});
    }
  }
  edge_count_ = edges.size();

  // Each copy is filled whole before the next, each node's edges sized once:
  // filled edge by edge across all copies, every copy's edges lay interleaved
  // with the others' and each searching thread read several times the cache
  // lines its own copy needs.
  std::vector<size_t> out_degree(num_nodes_, 0);
  for (const Edge& edge : edges)
    ++out_degree[edge.from];
  for (std::vector<GraphNode>& graph : graphs_) {
    for (int i = 0; i < num_nodes_; ++i)
      graph[i].edges.reserve(out_degree[i]);
    for (const Edge& edge : edges)
      graph[edge.from].add_out_edge(GraphEdge(edge.weight, &graph[edge.to]));
  }
  return true;
}

void dijkstra(GraphNode* nodes,
              unsigned long count,
              GraphNode* source,
              GraphNode* target,
              AlignedArray<DijkstraQueueNode>* pool) {
  if (count == 0) {
    source->distance = 0;
    return;
  }
  DijkstraQueue queue(DijkstraAllocator(pool), count);
  for (unsigned long i = 0; i < count; ++i) {
    nodes[i].distance = INT_MAX;
    nodes[i].previous = nullptr;
  }
  source->distance = 0;
  for (unsigned long i = 0; i < count; ++i) {
    nodes[i].queue_node = queue.enqueue(nodes[i].distance, &nodes[i]);
  }
  while (!queue.empty()) {
    GraphNode* u = queue.pop_front();
    if (u == target)
      break;
    // Everything still queued is unreachable too; relaxing from here would
    // overflow the distance.
    if (u->distance == INT_MAX)
      break;
    for (const GraphEdge& edge : u->edges) {
      // Weights are not negative and the neighbour's distance is at most
      // INT_MAX, so an accepted sum fits.
      const int64_t alt = static_cast<int64_t>(u->distance) + edge.weight;
      if (alt < edge.to->distance) {
        edge.to->distance = static_cast<int>(alt);
        edge.to->previous = u;
        queue.update_key(edge.to->queue_node, static_cast<int>(alt));
      }
    }
  }
}

Workload* DijkstraWorkload::factory(const WorkloadParameters* params,
                                    const WorkloadOptions* options) {
  return new DijkstraWorkload(params, options);
}

DijkstraWorkload::DijkstraWorkload(const WorkloadParameters* params, const WorkloadOptions* options)
    : Workload(params, options, &Workload::processor_governor) {
  FileAsset* asset = AssetManager::find_file(kGraphAsset);
  parser_.init(static_cast<unsigned long>(thread_count()));
  if (!parser_.parse_json(asset->string())) {
    CV_LOG(kError) << "The graph in asset \"" << kGraphAsset
                   << "\" cannot be searched; Dijkstra does no work";
    return;
  }
  pairs_ = workload_internal::dijkstra_pairs(options->size_class, parser_.destinations().size());
  if (pairs_ < 1)
    return;
  pools_.reserve(static_cast<size_t>(thread_count()));
  for (int t = 0; t < thread_count(); ++t) {
    pools_.emplace_back(static_cast<size_t>(parser_.num_nodes()));
  }
}

void DijkstraWorkload::worker(int tid) {
  // A refused graph has no copies to search.
  if (pairs_ < 1)
    return;
  GraphNode* nodes = parser_.copy(tid);
  const std::vector<uint64_t>& destinations = parser_.destinations();
  const unsigned long count = static_cast<unsigned long>(parser_.num_nodes());
  for (int k = 0; k < pairs_; ++k) {
    dijkstra(nodes, count, &nodes[destinations[k]], &nodes[destinations[k + 1]], &pools_[tid]);
  }
}

uint64_t DijkstraWorkload::compute_work() const {
  return workload_internal::dijkstra_work(parser_.edge_count(), pairs_, thread_count());
}

namespace workload_internal {

int dijkstra_pairs(uint32_t size_class, size_t destinations) {
  int pairs = 0;
  if (size_class == 0) {
    pairs = 3;
  } else if (size_class == 1) {
    pairs = static_cast<int>(destinations) - 1;
  }
  if (pairs < 1)
    return 0;
  // Every pair (k, k + 1) must lie inside the list.
  if (!CV_SOFT_CHECK_MSG(static_cast<size_t>(pairs) < destinations,
                         "pairs < destinations.size()")) {
    return 0;
  }
  return pairs;
}

uint64_t dijkstra_work(uint64_t edges, int pairs, int threads) {
  const int32_t per_thread =
      static_cast<int32_t>(static_cast<uint32_t>(edges) * static_cast<uint32_t>(pairs));
  return static_cast<uint64_t>(static_cast<int64_t>(per_thread) * threads);
}

}  // namespace workload_internal
