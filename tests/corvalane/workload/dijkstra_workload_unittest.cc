/*
 * Tests the Dijkstra workload from its queue up: the queue is checked against a `std::multiset`
 * under random operations, the JSON graph parser against a table of documents and their logs, the
 * search against a binary-heap reference, and the workload's pair and work arithmetic, its
 * multithreaded run and its handling of a bad asset. The parts share one order of calls. `init`
 * sets the number of node copies before `parse_json` fills them. `copy(i)` then gives a node array
 * whose edges point into that same array. `dijkstra` searches such an array, taking a pool of
 * `DijkstraQueueNode` with at least one entry per node.
 */
#include "corvalane/workload/dijkstra_workload.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <functional>
#include <memory>
#include <queue>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "base/asset_manager.h"
#include "base/asset_test_util.h"
#include "base/file_asset.h"
#include "base/logging.h"
#include "corvalane/workload/metadata.h"

namespace {

// The shortest distances from source over the parser's copy, by the textbook
// binary-heap search with lazy deletion; unreachable nodes get INT_MAX.
std::vector<int64_t> reference_distances(GraphNode* nodes, int count, int source) {
  // Distances are 64-bit, so `d + edge.weight` cannot overflow, and `INT_MAX` marks a node as
  // unreached. For example, 2147483000 + 2147483000 = 4294966000 is not below `INT_MAX`, so a node
  // reached only by that path stays at `INT_MAX`, as the search under test leaves it.
  std::vector<int64_t> distance(static_cast<size_t>(count), INT_MAX);
  using Entry = std::pair<int64_t, int>;
  // `std::greater` makes this a min-heap on (distance, node index), so equal distances pop in
  // node-index order.
  std::priority_queue<Entry, std::vector<Entry>, std::greater<Entry>> queue;
  distance[source] = 0;
  queue.push({0, source});
  while (!queue.empty()) {
    const auto [d, u] = queue.top();
    queue.pop();
    // This is the lazy deletion: an entry pushed before a shorter distance was found is skipped
    // rather than removed from the heap.
    if (d != distance[u])
      continue;
    for (const GraphEdge& edge : nodes[u].edges) {
      // `edge.to` points into the same array as `nodes`, so pointer subtraction gives the node's
      // index. This holds only when `nodes` is the copy that owns the edges.
      const int v = static_cast<int>(edge.to - nodes);
      if (d + edge.weight < distance[v]) {
        distance[v] = d + edge.weight;
        queue.push({distance[v], v});
      }
    }
  }
  return distance;
}

// Searches every consecutive destination pair of copy 0 and compares each
// target's distance with the reference search; returns the distances.
std::vector<int> expect_searches_match_reference(DijkstraInputParser* graph) {
  std::vector<int> found;
  const int n = graph->num_nodes();
  GraphNode* nodes = graph->copy(0);
  // The pool has one queue node per graph node, with a floor of 1 so that a graph with zero nodes
  // still gets an array.
  AlignedArray<DijkstraQueueNode> pool(static_cast<size_t>(n > 0 ? n : 1));
  const std::vector<uint64_t>& destinations = graph->destinations();
  // Destinations d0, d1, d2, … give the searches d0→d1, d1→d2 and so on. A list of D destinations
  // gives D − 1 searches, and none when D < 2.
  for (size_t k = 0; k + 1 < destinations.size(); ++k) {
    const int source = static_cast<int>(destinations[k]);
    const int target = static_cast<int>(destinations[k + 1]);
    dijkstra(nodes, static_cast<unsigned long>(n), &nodes[source], &nodes[target], &pool);
    // The reference reads only the edges, never the `distance` or `previous` fields that
    // `dijkstra` has just written, so running it afterwards on the same array is sound.
    const std::vector<int64_t> expected = reference_distances(nodes, n, source);
    EXPECT_EQ(nodes[target].distance, expected[target]) << "pair " << k;
    found.push_back(nodes[target].distance);
  }
  return found;
}

// `CaptureStderr` and `GetCapturedStderr` must come in pairs. The parse in between is the only
// thing captured, so the log can be matched against the expected reason.
std::string captured_parse(DijkstraInputParser* parser, const std::string& text, bool* ok) {
  testing::internal::CaptureStderr();
  *ok = parser->parse_json(text);
  return testing::internal::GetCapturedStderr();
}

// Each step inserts with 40% odds, lowers a key with 30% and pops with 30%. An empty queue forces
// an insert, and after every step the queue's size must match the multiset's.
TEST(FibonacciQueueTest, AgreesWithMultisetUnderRandomOperations) {
  for (uint32_t seed : {1u, 2u, 3u, 20261212u}) {
    SCOPED_TRACE(seed);
    constexpr int kOperations = 20000;
    std::mt19937 random(seed);
    std::vector<GraphNode> values(kOperations);
    AlignedArray<DijkstraQueueNode> pool(kOperations);
    // Each value index is enqueued at most once, so `kOperations` pool entries are enough.
    DijkstraQueue queue(DijkstraAllocator(&pool), kOperations);
    // The reference: (key, value index) pairs; live entries by value index.
    std::multiset<std::pair<int, int>> reference;
    // This maps a value index to its queue handle and is cleared to null when that value pops.
    // `live_indices` lists the indices that can still be picked for a key update.
    std::vector<QueueNode<int, GraphNode*>*> live(kOperations, nullptr);
    std::vector<int> live_indices;
    int inserted = 0;
    for (int step = 0; step < kOperations * 2; ++step) {
      const int choice = static_cast<int>(random() % 10);
      // Few distinct keys, so ties are common.
      if ((choice < 4 && inserted < kOperations) || reference.empty()) {
        // Execution reaches this only when the queue is empty and every value has already been
        // inserted, so there is nothing left to do.
        if (inserted == kOperations)
          break;
        const int key = static_cast<int>(random() % 500);
        live[inserted] = queue.enqueue(key, &values[inserted]);
        reference.insert({key, inserted});
        live_indices.push_back(inserted);
        ++inserted;
      } else if (choice < 7) {
        const size_t pick = random() % live_indices.size();
        const int index = live_indices[pick];
        const int old_key = live[index]->key_;
        // The new key is always 1 to 50 below the old one, since `update_key` accepts only a
        // strictly lower key. Keys may go negative.
        const int key = old_key - 1 - static_cast<int>(random() % 50);
        queue.update_key(live[index], key);
        reference.erase(reference.find({old_key, index}));
        reference.insert({key, index});
      } else {
        // With ties, any entry holding the minimum key may pop. So only the popped entry's key is
        // compared, and then that exact (key, index) pair is removed from the reference.
        const int min_key = reference.begin()->first;
        GraphNode* popped = queue.pop_front();
        const int index = static_cast<int>(popped - values.data());
        ASSERT_NE(live[index], nullptr);
        ASSERT_EQ(live[index]->key_, min_key) << "step " << step;
        reference.erase(reference.find({min_key, index}));
        live[index] = nullptr;
        std::erase(live_indices, index);
      }
      ASSERT_EQ(queue.size(), reference.size());
    }
    // The remaining entries are drained, and each pop must still come out at the minimum key.
    while (!reference.empty()) {
      const int min_key = reference.begin()->first;
      GraphNode* popped = queue.pop_front();
      const int index = static_cast<int>(popped - values.data());
      ASSERT_EQ(live[index]->key_, min_key);
      reference.erase(reference.find({min_key, index}));
    }
    EXPECT_TRUE(queue.empty());
  }
}

// Two entries with key 5 pop in the order they were enqueued, so the second equal key does not
// replace the first as the minimum.
TEST(FibonacciQueueTest, EqualKeyDoesNotTakeTheMinimum) {
  GraphNode a, b, c;
  AlignedArray<DijkstraQueueNode> pool(3);
  DijkstraQueue queue(DijkstraAllocator(&pool), 3);
  queue.enqueue(5, &a);
  queue.enqueue(5, &b);
  queue.enqueue(9, &c);
  EXPECT_EQ(queue.pop_front(), &a);
  EXPECT_EQ(queue.pop_front(), &b);
  EXPECT_EQ(queue.pop_front(), &c);
  EXPECT_TRUE(queue.empty());
}

// An equal key counts as raising: the assertion requires the new key to be strictly lower.
TEST(FibonacciQueueDeathTest, RaisingAKeyStops) {
  GraphNode a;
  AlignedArray<DijkstraQueueNode> pool(1);
  DijkstraQueue queue(DijkstraAllocator(&pool), 1);
  QueueNode<int, GraphNode*>* entry = queue.enqueue(5, &a);
  EXPECT_DEATH(queue.update_key(entry, 5), "key < queue_node->key_");
}

// Each case is parsed into two copies. A case with a log may still return true. The
// missing-`num_nodes` case and the wrongly typed destination cases are logged but accepted. A
// refused document still reports the `num_nodes` it read, for example -4 or 200001.
TEST(DijkstraParserTest, DocumentsAndTheirGraphs) {
  struct Case {
    const char* text;
    bool ok;
    int num_nodes;
    uint64_t edges;
    const char* log;  // a line the log must hold; "" for a silent parse
  };
  const Case cases[] = {
      {R"({"num_nodes": 6, "destinations": [0, 5], "adjacency_lists": [[5, [2, 7], [3, 1]], [5]]})",
       true, 6, 2, ""},
      {R"({"num_nodes": 2, "labels": ["a", "b"], "destinations": [0, 1], "adjacency_lists": []})",
       true, 2, 0, ""},
      {"not json", false, 0, 0, "Failed parsing graph for Dijkstra workload"},
      {R"({"labels": [], "destinations": [], "adjacency_lists": []})", true, 0, 0,
       "Failed reading integer for Dijkstra workload: num_nodes"},
      {R"({"num_nodes": 3, "labels": ["a", "b"], "destinations": [], "adjacency_lists": []})",
       false, 3, 0, "Assert failed: labels_.size() == num_nodes_. "},
      {R"({"num_nodes": 2, "labels": ["a", 7], "destinations": [], "adjacency_lists": []})", false,
       2, 0, "Assert failed: labels_.size() == num_nodes_. "},
      {R"({"num_nodes": -4, "destinations": [], "adjacency_lists": []})", false, -4, 0,
       "Assert failed: num_nodes_ >= 0. "},
      {R"({"num_nodes": 200001, "destinations": [], "adjacency_lists": []})", false, 200001, 0,
       "Assert failed: num_nodes_ <= kDijkstraPoolNodes. "},
      {R"({"num_nodes": 2, "destinations": [0, 2], "adjacency_lists": []})", false, 2, 0,
       "Assert failed: destination < num_nodes_. "},
      {R"({"num_nodes": 2, "destinations": [0, -1], "adjacency_lists": []})", false, 2, 0,
       "Assert failed: destination < num_nodes_. "},
      {R"({"num_nodes": 2, "destinations": [0, "1"], "adjacency_lists": []})", true, 2, 0,
       "Failed reading a destination for Dijkstra workload:"},
      {R"({"num_nodes": 2, "adjacency_lists": []})", true, 2, 0,
       "Failed reading destinations for Dijkstra workload:"},
      {R"({"num_nodes": 2, "destinations": [], "adjacency_lists": [[2, [0, 1]]]})", false, 2, 0,
       "Assert failed: from_node < num_nodes_. "},
      {R"({"num_nodes": 2, "destinations": [], "adjacency_lists": [[0, [-1, 1]]]})", false, 2, 0,
       "Assert failed: to_node < num_nodes_. "},
      {R"({"num_nodes": 2, "destinations": [], "adjacency_lists": [[0, [1, -1]]]})", false, 2, 0,
       "Assert failed: weight >= 0. "},
      {R"({"num_nodes": 2, "destinations": []})", true, 2, 0,
       "Failed reading adjacency lists for Dijkstra workload"},
      {R"({"num_nodes": 2, "destinations": [], "adjacency_lists": [[0, [1, 3]], 4, [1, [0, 3]]]})",
       true, 2, 1, "Failed reading adjacency list for Dijkstra workload"},
      {R"({"num_nodes": 2, "destinations": [], "adjacency_lists": [["0", [1, 3]], [1, [0, 3]]]})",
       true, 2, 1, "Failed reading source node for Dijkstra workload"},
      {R"({"num_nodes": 2, "destinations": [], "adjacency_lists": [[0, [1, 3], 5, [1, 4]]]})", true,
       2, 1, "Failed reading an edge for Dijkstra workload"},
      {R"({"num_nodes": 2, "destinations": [], "adjacency_lists": [[0, [1, 3], ["1", 4]]]})", true,
       2, 1, "Failed reading destination node for Dijkstra workload"},
      {R"({"num_nodes": 2, "destinations": [], "adjacency_lists": [[0, [1, 3], [1]]]})", true, 2, 1,
       "Failed reading a weight for Dijkstra workload"},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(testing::Message() << "case " << i << ": " << c.text);
    DijkstraInputParser parser;
    parser.init(2);
    bool ok = false;
    const std::string log = captured_parse(&parser, c.text, &ok);
    EXPECT_EQ(ok, c.ok);
    EXPECT_EQ(parser.num_nodes(), c.num_nodes);
    EXPECT_EQ(parser.edge_count(), c.edges);
    // An empty expected log means the parse must write nothing to stderr.
    if (*c.log == '\0') {
      EXPECT_EQ(log, "");
    } else {
      EXPECT_NE(log.find(c.log), std::string::npos) << log;
      // Every logged reason, whether or not the parse was accepted, is reported at FATAL level.
      EXPECT_NE(log.find(":FATAL:"), std::string::npos) << log;
    }
  }
}

// There are three copies, and each copy's edges point to nodes in that same copy's array, not into
// copy 0. With no `labels` key, each label is the node's decimal index.
TEST(DijkstraParserTest, EdgesGoToEveryCopyAndLabelsDefaultToIndices) {
  DijkstraInputParser parser;
  parser.init(3);
  ASSERT_TRUE(parser.parse_json(
      R"({"num_nodes": 6, "destinations": [0], "adjacency_lists": [[5, [2, 7], [3, 1]], [5]]})"));
  EXPECT_EQ(parser.labels(), (std::vector<std::string>{"0", "1", "2", "3", "4", "5"}));
  for (int copy = 0; copy < 3; ++copy) {
    GraphNode* nodes = parser.copy(copy);
    ASSERT_EQ(nodes[5].edges.size(), 2u);
    EXPECT_EQ(nodes[5].edges[0].to, &nodes[2]);
    EXPECT_EQ(nodes[5].edges[0].weight, 7);
    EXPECT_EQ(nodes[5].edges[1].to, &nodes[3]);
    EXPECT_EQ(nodes[5].edges[1].weight, 1);
    EXPECT_EQ(nodes[4].label, "4");
  }
  EXPECT_EQ(parser.edge_count(), 2u);
}

// Each searching thread reads only its own copy's edges. Filled edge by edge
// across the copies, the copies' edge arrays lay interleaved and every thread
// pulled in cache lines mostly holding other copies' edges.
TEST(DijkstraParserTest, CopiesShareNoCacheLinesOfEdges) {
  constexpr int kCopies = 4;
  DijkstraInputParser parser;
  parser.init(kCopies);
  // This uses the real graph asset, so the copies hold thousands of edge arrays spread across
  // allocator size classes.
  ASSERT_TRUE(parser.parse_json(AssetManager::find_file(DijkstraWorkload::kGraphAsset)->string()));
  std::vector<std::set<uintptr_t>> lines(kCopies);
  for (int copy = 0; copy < kCopies; ++copy) {
    GraphNode* nodes = parser.copy(copy);
    for (int i = 0; i < parser.num_nodes(); ++i) {
      const std::vector<GraphEdge>& edges = nodes[i].edges;
      if (edges.empty())
        continue;
      // Addresses divided by 64 give 64-byte line numbers. The last line is taken from the array's
      // final byte, one before its end pointer.
      const uintptr_t first = reinterpret_cast<uintptr_t>(edges.data()) / 64;
      const uintptr_t last = (reinterpret_cast<uintptr_t>(edges.data() + edges.size()) - 1) / 64;
      for (uintptr_t line = first; line <= last; ++line)
        lines[copy].insert(line);
    }
  }
  for (int copy = 0; copy < kCopies; ++copy) {
    size_t shared = 0;
    // A line counts once however many other copies touch it.
    for (uintptr_t line : lines[copy]) {
      for (int other = 0; other < kCopies; ++other) {
        if (other != copy && lines[other].count(line) != 0) {
          ++shared;
          break;
        }
      }
    }
    // Only where one copy's edges end and the next copy's begin, in each of
    // the allocator's size classes: a few lines of thousands.
    EXPECT_LE(shared * 100, lines[copy].size())
        << shared << " of copy " << copy << "'s " << lines[copy].size() << " lines";
  }
}

TEST(DijkstraSearchTest, SmallGraphAnswers) {
  DijkstraInputParser parser;
  parser.init(1);
  // 0 -> 1 -> 2 costs 3, 0 -> 2 directly 5; node 3 is unreachable.
  ASSERT_TRUE(parser.parse_json(R"({"num_nodes": 4, "destinations": [0, 2, 2, 3],
      "adjacency_lists": [[0, [1, 1], [2, 5]], [1, [2, 2]], [3, [0, 1]]]})"));
  GraphNode* nodes = parser.copy(0);
  AlignedArray<DijkstraQueueNode> pool(4);
  // The path 0→1→2 costs 1 + 2 = 3, which beats the direct edge of 5, so node 1 becomes node 2's
  // predecessor.
  dijkstra(nodes, 4, &nodes[0], &nodes[2], &pool);
  EXPECT_EQ(nodes[2].distance, 3);
  EXPECT_EQ(nodes[2].previous, &nodes[1]);
  // A source that is its target stops at the first pop.
  dijkstra(nodes, 4, &nodes[2], &nodes[2], &pool);
  EXPECT_EQ(nodes[2].distance, 0);
  // Node 1 held distance 1 after the first search and now reads `INT_MAX`. This shows that each
  // call resets every node's distance, not only the ones it reaches.
  EXPECT_EQ(nodes[1].distance, INT_MAX);
  // Unreachable: the search ends without overflowing.
  dijkstra(nodes, 4, &nodes[2], &nodes[3], &pool);
  EXPECT_EQ(nodes[3].distance, INT_MAX);
}

TEST(DijkstraSearchTest, LargeWeightsDoNotOverflow) {
  DijkstraInputParser parser;
  parser.init(1);
  ASSERT_TRUE(parser.parse_json(R"({"num_nodes": 3, "destinations": [0, 2],
      "adjacency_lists": [[0, [1, 2147483000]], [1, [2, 2147483000]]]})"));
  expect_searches_match_reference(&parser);
  // Node 2 would need a distance of 4294966000, which is above `INT_MAX`, so it counts as
  // unreached.
  EXPECT_EQ(parser.copy(0)[2].distance, INT_MAX);
}

TEST(DijkstraWorkloadTest, RoadGraphSearchesMatchABinaryHeapSearch) {
  WorkloadParameters params{kWorkloadDijkstra, false};
  WorkloadOptions options;
  // Size class 1 searches every consecutive destination pair of the road graph.
  options.size_class = 1;
  DijkstraWorkload workload(&params, &options);
  DijkstraInputParser& graph = workload.graph();
  ASSERT_GT(graph.num_nodes(), 10000);
  ASSERT_LE(graph.num_nodes(), kDijkstraPoolNodes);
  ASSERT_GE(graph.destinations().size(), 4u);
  EXPECT_EQ(workload.pairs(), static_cast<int>(graph.destinations().size()) - 1);
  // Every destination lies in one connected part, so every search ends at
  // its target.
  for (int distance : expect_searches_match_reference(&graph))
    EXPECT_LT(distance, INT_MAX);
}

TEST(DijkstraWorkloadTest, PairsAndWorkPerSizeClass) {
  EXPECT_EQ(Metadata::workload_factory(kWorkloadDijkstra), &DijkstraWorkload::factory);
  using workload_internal::dijkstra_pairs;
  using workload_internal::dijkstra_work;
  // Size class 0 asks for 3 pairs and class 1 for one fewer than the number of destinations. With
  // 0 or 1 destination that gives 0, and class 2 gives 0.
  EXPECT_EQ(dijkstra_pairs(0, 16), 3);
  EXPECT_EQ(dijkstra_pairs(1, 16), 15);
  EXPECT_EQ(dijkstra_pairs(1, 2), 1);
  EXPECT_EQ(dijkstra_pairs(1, 1), 0);
  EXPECT_EQ(dijkstra_pairs(1, 0), 0);
  EXPECT_EQ(dijkstra_pairs(2, 16), 0);
  testing::internal::CaptureStderr();
  // Three pairs need four destinations, so with 3 the check `pairs < destinations` fails. The
  // failure is logged and 0 pairs are returned.
  EXPECT_EQ(dijkstra_pairs(0, 3), 0);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("Assert failed: pairs < destinations"),
            std::string::npos);
  // This is the product of the three arguments: 100000 × 3 × 2 = 600000.
  EXPECT_EQ(dijkstra_work(100000, 3, 2), 600000u);
  // The per-thread product wraps as a signed 32-bit number.
  EXPECT_EQ(dijkstra_work(1u << 30, 4, 1), 0u);
  EXPECT_EQ(dijkstra_work(1u << 30, 3, 2),
            static_cast<uint64_t>(int64_t{static_cast<int32_t>(0xC0000000u)} * 2));
}

TEST(DijkstraWorkloadTest, RunsOnEveryThreadAndCountsWork) {
  WorkloadParameters params{kWorkloadDijkstra, true};
  WorkloadOptions options;
  // Size class is left at its default. The 3 pairs expected below match the class-0 rule.
  options.threads = 3;
  options.iterations = 2;
  std::unique_ptr<Workload> workload(DijkstraWorkload::factory(&params, &options));
  auto* dijkstra_workload = static_cast<DijkstraWorkload*>(workload.get());
  EXPECT_EQ(workload->units(), kWorkloadUnitPairsPerSecond);
  EXPECT_EQ(dijkstra_workload->pairs(), 3);
  workload->run();
  const uint64_t edges = dijkstra_workload->graph().edge_count();
  // Work is edges × 3 pairs × 3 threads. The 2 iterations do not multiply it.
  EXPECT_EQ(workload->result().work, edges * 3 * 3);
  EXPECT_GT(workload->result().rate, 0.0);
  // Each thread searched its own copy and reached the same target.
  const uint64_t target = dijkstra_workload->graph().destinations()[3];
  const int expected = dijkstra_workload->graph().copy(0)[target].distance;
  EXPECT_LT(expected, INT_MAX);
  for (int tid = 1; tid < 3; ++tid) {
    EXPECT_EQ(dijkstra_workload->graph().copy(tid)[target].distance, expected) << "tid " << tid;
  }
}

// A graph asset that cannot be searched is named in the log; the workload
// runs and does nothing.
TEST(DijkstraWorkloadTest, UnusableGraphAssetIsNamedAndSearchesNothing) {
  // The archive replaces the graph asset with a document that gives one label for three nodes, so
  // the parse fails its label-count check.
  asset_test::ScopedArchive archive(asset_test::archive({asset_test::plain(
      "workload/dijkstra-osm.json",
      R"({"num_nodes": 3, "labels": ["a"], "destinations": [0, 1, 2, 0], "adjacency_lists": []})")}));
  WorkloadParameters params{kWorkloadDijkstra, true};
  WorkloadOptions options;
  options.threads = 2;
  options.iterations = 1;
  testing::internal::CaptureStderr();
  std::unique_ptr<Workload> workload(DijkstraWorkload::factory(&params, &options));
  workload->run();
  const std::string log = testing::internal::GetCapturedStderr();
  EXPECT_NE(log.find("Assert failed: labels_.size() == num_nodes_. "), std::string::npos) << log;
  // The refusal is reported at ERROR level by the workload itself, on top of the parser's FATAL
  // assert line.
  EXPECT_NE(log.find(":ERROR:src/corvalane/workload/dijkstra_workload.cc"), std::string::npos);
  EXPECT_NE(log.find("\"workload/dijkstra-osm.json\" cannot be searched"), std::string::npos);
  // An unusable graph leaves 0 pairs, so the run counts no work and gives a rate of 0.
  EXPECT_EQ(static_cast<DijkstraWorkload*>(workload.get())->pairs(), 0);
  EXPECT_EQ(workload->result().work, 0u);
  EXPECT_EQ(workload->result().rate, 0.0);
}

// Mutated graph documents: each is refused with a logged reason or accepted,
// and every accepted one is searched to the same answers as the reference.
TEST(DijkstraFuzzTest, MutatedGraphsAreRefusedOrSearchedCorrectly) {
  constexpr int kInputs = 3000;
  // The replacement values include numbers beyond 32 and 64 bits, a fraction, wrong JSON types,
  // and 200001, which the table above shows is refused for exceeding the pool.
  const char* const kValues[] = {"-1",
                                 "0",
                                 "1",
                                 "2",
                                 "7",
                                 "40",
                                 "2147483647",
                                 "-2147483648",
                                 "4294967297",
                                 "1.5",
                                 "\"3\"",
                                 "null",
                                 "[]",
                                 "[1]",
                                 "[[1, 2]]",
                                 "{}",
                                 "true",
                                 "200001",
                                 "9223372036854775807"};
  const char* const kFragments[] = {",", "]", "[", "{", "}", "\"", "0", ":", "[0, [1, 2]]"};
  std::mt19937 random(20261212);
  auto seed = [&random]() {
    // The seed documents are valid: 2 to 13 nodes, five in-range destinations, and 0 to 3 edges
    // per node with weights 0 to 29.
    const int n = 2 + static_cast<int>(random() % 12);
    std::string text = "{\"num_nodes\": " + std::to_string(n) + ", \"destinations\": [";
    for (int i = 0; i < 5; ++i)
      text += (i ? ", " : "") + std::to_string(random() % n);
    text += "], \"adjacency_lists\": [";
    for (int from = 0; from < n; ++from) {
      text += (from ? ", [" : "[") + std::to_string(from);
      for (int e = static_cast<int>(random() % 4); e > 0; --e) {
        text += ", [" + std::to_string(random() % n) + ", " + std::to_string(random() % 30) + "]";
      }
      text += "]";
    }
    return text + "]}";
  };
  int accepted = 0;
  int refused = 0;
  for (int i = 0; i < kInputs; ++i) {
    std::string text = seed();
    // Each input gets one to three mutations. The loop stops early if truncation has emptied the
    // text.
    for (int m = 1 + static_cast<int>(random() % 3); m > 0 && !text.empty(); --m) {
      const size_t at = random() % text.size();
      switch (random() % 4) {
        case 0: {  // a number becomes another value
          const size_t start = text.find_first_of("0123456789", at);
          if (start == std::string::npos)
            break;
          const size_t end = text.find_first_not_of("0123456789", start);
          // When no non-digit follows, `end` is `npos`, and `replace` clamps the count to the rest
          // of the string.
          text.replace(start, end - start, kValues[random() % std::size(kValues)]);
          break;
        }
        case 1:
          text.insert(at, kFragments[random() % std::size(kFragments)]);
          break;
        case 2:
          text.erase(at, 1 + random() % 6);
          break;
        default:
          text.resize(at);
          break;
      }
    }
    SCOPED_TRACE(testing::Message() << "input " << i << ": " << text);
    DijkstraInputParser parser;
    parser.init(1);
    bool ok = false;
    const std::string log = captured_parse(&parser, text, &ok);
    if (!ok) {
      ++refused;
      // A refused document must give a FATAL reason in the log and is then not searched.
      ASSERT_NE(log.find(":FATAL:"), std::string::npos) << log;
      continue;
    }
    ++accepted;
    expect_searches_match_reference(&parser);
    // The test stops at the first mismatch so that one bad input does not flood the output with
    // later failures.
    if (HasFailure())
      return;
  }
  // Both roads were taken often.
  EXPECT_GT(accepted, kInputs / 10);
  // Each outcome must make up more than 300 of the 3000 inputs, so that both paths are actually
  // exercised.
  EXPECT_GT(refused, kInputs / 10);
}

}  // namespace
