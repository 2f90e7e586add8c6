#ifndef CORVALANE_WORKLOAD_DIJKSTRA_WORKLOAD_H_
#define CORVALANE_WORKLOAD_DIJKSTRA_WORKLOAD_H_

#include <cstdint>
#include <string>
#include <vector>

#include "base/aligned_array.h"
#include "base/check.h"
#include "corvalane/workload/fibonacci_queue.h"
#include "corvalane/workload/workload.h"

struct GraphNode;
// jansson's value type; the library stays out of this header's users.
struct json_t;

// A directed edge of one graph copy.
struct GraphEdge {
  GraphEdge(int edge_weight, GraphNode* edge_to) : weight(edge_weight), to(edge_to) {}

  int weight;
  GraphNode* to;
};

using DijkstraQueueNode = FibQueueNode<int, GraphNode*>;

// A node of one graph copy. distance, previous and queue_node belong to the
// search running on the copy; each search sets them afresh.
struct GraphNode {
  void init(const std::string& node_label) { label = node_label; }
  void add_out_edge(const GraphEdge& edge) { edges.push_back(edge); }

  std::string label;
  std::vector<GraphEdge> edges;  // in the order read
  int distance = 0;
  GraphNode* previous = nullptr;
  QueueNode<int, GraphNode*>* queue_node = nullptr;
};

// The most nodes a graph may have: one search queues every node, and the
// queue's entries come from a pool of this many.
constexpr int kDijkstraPoolNodes = 200000;

// Hands out the entries of a block made before the search, in order; giving
// one back does nothing. The block is borrowed and must outlive the queue.
class DijkstraAllocator {
 public:
  explicit DijkstraAllocator(AlignedArray<DijkstraQueueNode>* pool) : pool_(pool) {}

  DijkstraQueueNode* allocate() {
    CV_CHECK(next_ < pool_->size());
    return &(*pool_)[next_++];
  }
  void deallocate(DijkstraQueueNode*) {}

 private:
  AlignedArray<DijkstraQueueNode>* pool_;
  size_t next_ = 0;
};

using DijkstraQueue = FibonacciPriorityQueue<int, GraphNode*, DijkstraAllocator>;

// Reads the graph document (see parse_json) into one copy of the graph per
// worker thread. Built and filled on one thread; afterwards each copy belongs
// to one searching thread and the rest is only read.
class DijkstraInputParser {
 public:
  DijkstraInputParser() = default;
  DijkstraInputParser(const DijkstraInputParser&) = delete;
  DijkstraInputParser& operator=(const DijkstraInputParser&) = delete;

  // The number of graph copies parse_json makes.
  void init(unsigned long copies) { copies_ = static_cast<int>(copies); }

  // Reads {"num_nodes": N, "labels": [N strings], "destinations": [indices],
  // "adjacency_lists": [[from, [to, weight], ...], ...]}. Faults are logged
  // at FATAL (which does not stop the program) and reading goes on where that
  // is safe. Returns false, and leaves no copy to search, for a graph that
  // cannot be searched soundly: text that is not JSON, a node count that is
  // negative or beyond the queue's pool, labels that do not number N, a
  // destination or edge end outside the graph, or a negative weight.
  [[nodiscard]] bool parse_json(const std::string& text);

  int num_nodes() const { return num_nodes_; }
  uint64_t edge_count() const { return edge_count_; }
  const std::vector<std::string>& labels() const { return labels_; }
  const std::vector<uint64_t>& destinations() const { return destinations_; }
  // The nodes of copy i. REQUIRES: parse_json succeeded and i < copies.
  GraphNode* copy(int i) { return graphs_[i].data(); }

 private:
  [[nodiscard]] bool read_adjacency(json_t* lists);

  int copies_ = 0;
  std::vector<std::string> labels_;
  std::vector<uint64_t> destinations_;
  // The vectors are sized once, so edges may point into them.
  std::vector<std::vector<GraphNode>> graphs_;
  int num_nodes_ = 0;
  uint64_t edge_count_ = 0;
};

// One shortest-path search over the count nodes of one graph copy, from
// source until target is taken from the queue; the target's distance is then
// final. Nodes that cannot be reached keep distance 2147483647. The queue's
// entries come from pool, which must hold at least count entries.
void dijkstra(GraphNode* nodes,
              unsigned long count,
              GraphNode* source,
              GraphNode* target,
              AlignedArray<DijkstraQueueNode>* pool);

// "Dijkstra" (1013): every thread searches its own copy of the road graph
// between consecutive destinations: three pairs for size class 0, all of them
// for size class 1.
class DijkstraWorkload : public Workload {
 public:
  static constexpr const char* kGraphAsset = "workload/dijkstra-osm.json";

  // Builds the workload for any size class.
  static Workload* factory(const WorkloadParameters* params, const WorkloadOptions* options);

  // Throws std::runtime_error when the asset is missing and std::bad_alloc
  // when the copies or pools cannot be had. A graph that cannot be searched
  // is logged with the asset's name and leaves the workload with no pairs.
  DijkstraWorkload(const WorkloadParameters* params, const WorkloadOptions* options);

  WorkloadUnit units() const override { return kWorkloadUnitPairsPerSecond; }
  void reset() override {}
  void worker(int tid) override;
  // (edges x pairs as wrapping signed 32-bit numbers) x threads.
  uint64_t compute_work() const override;

  // The pairs each thread searches per iteration, fixed at construction.
  int pairs() const { return pairs_; }
  DijkstraInputParser& graph() { return parser_; }

 private:
  DijkstraInputParser parser_;
  int pairs_ = 0;
  // One queue pool per thread, made before the timed iterations.
  std::vector<AlignedArray<DijkstraQueueNode>> pools_;
};

namespace workload_internal {
// The pairs searched per iteration for a size class and destination count:
// 3 for class 0, destinations - 1 for class 1, else 0. Logs and gives 0 when
// the list is too short for class 0.
int dijkstra_pairs(uint32_t size_class, size_t destinations);
// (edges x pairs as wrapping signed 32-bit numbers, widened) x threads.
uint64_t dijkstra_work(uint64_t edges, int pairs, int threads);
}  // namespace workload_internal

#endif  // CORVALANE_WORKLOAD_DIJKSTRA_WORKLOAD_H_
