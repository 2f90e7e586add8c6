// Writes the road graph the Dijkstra workload searches:
//   make_dijkstra_graph <output.json>
//
// A town of 128 x 128 street corners about 100 m apart, each moved a little
// off the grid, joined to its right and lower neighbours by two-way streets.
// About one street in twelve is missing and a few blocks get a diagonal, so
// shortest paths bend as they do on real roads. Weights are the street
// lengths in whole metres. The destinations are corners of the largest
// connected part, so every search reaches its target.
//
// The output depends only on the seed below.

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "tools/generator_random.h"

namespace {

constexpr int kRows = 128;
constexpr int kColumns = 128;
constexpr double kSpacing = 100.0;  // metres between grid corners
constexpr double kJitter = 28.0;    // largest shift of a corner off the grid
constexpr double kMissingStreet = 0.08;
constexpr double kDiagonal = 0.05;
constexpr int kDestinations = 16;
constexpr uint64_t kSeed = 0x5eed0f0ad5ULL;

// Uniform in [0, 1).
double unit(GeneratorRandom* random) {
  return random->uniform(0.0f, 1.0f);
}

struct Edge {
  int to;
  int weight;
};

struct Corner {
  double x;
  double y;
  std::vector<Edge> edges;
};

void add_street(std::vector<Corner>* corners, int a, int b, GeneratorRandom* random) {
  Corner& first = (*corners)[a];
  Corner& second = (*corners)[b];
  const double length = std::hypot(first.x - second.x, first.y - second.y);
  // Streets are seldom straight: up to 15% longer than the straight line.
  const int weight = static_cast<int>(std::lround(length * (1.0 + 0.15 * unit(random))));
  first.edges.push_back({b, weight});
  second.edges.push_back({a, weight});
}

// Marks the corners reachable from start with `label`; returns how many.
int flood(const std::vector<Corner>& corners, int start, int label, std::vector<int>* part) {
  std::vector<int> stack = {start};
  (*part)[start] = label;
  int count = 0;
  while (!stack.empty()) {
    const int at = stack.back();
    stack.pop_back();
    ++count;
    for (const Edge& edge : corners[at].edges) {
      if ((*part)[edge.to] < 0) {
        (*part)[edge.to] = label;
        stack.push_back(edge.to);
      }
    }
  }
  return count;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fputs("usage: make_dijkstra_graph <output.json>\n", stderr);
    return 2;
  }
  GeneratorRandom random(kSeed);
  const int count = kRows * kColumns;
  std::vector<Corner> corners(count);
  for (int r = 0; r < kRows; ++r) {
    for (int c = 0; c < kColumns; ++c) {
      Corner& corner = corners[r * kColumns + c];
      corner.x = c * kSpacing + (unit(&random) * 2.0 - 1.0) * kJitter;
      corner.y = r * kSpacing + (unit(&random) * 2.0 - 1.0) * kJitter;
    }
  }
  for (int r = 0; r < kRows; ++r) {
    for (int c = 0; c < kColumns; ++c) {
      const int at = r * kColumns + c;
      if (c + 1 < kColumns && unit(&random) >= kMissingStreet) {
        add_street(&corners, at, at + 1, &random);
      }
      if (r + 1 < kRows && unit(&random) >= kMissingStreet) {
        add_street(&corners, at, at + kColumns, &random);
      }
      if (r + 1 < kRows && unit(&random) < kDiagonal) {
        const bool right = unit(&random) < 0.5;
        if (right && c + 1 < kColumns)
          add_street(&corners, at, at + kColumns + 1, &random);
        if (!right && c > 0)
          add_street(&corners, at, at + kColumns - 1, &random);
      }
    }
  }

  std::vector<int> part(count, -1);
  int largest = -1;
  int largest_size = 0;
  for (int i = 0, label = 0; i < count; ++i) {
    if (part[i] >= 0)
      continue;
    const int size = flood(corners, i, label, &part);
    if (size > largest_size) {
      largest_size = size;
      largest = label;
    }
    ++label;
  }
  std::vector<int> destinations;
  while (static_cast<int>(destinations.size()) < kDestinations) {
    const int pick = static_cast<int>(random.below(static_cast<uint32_t>(count)));
    if (part[pick] == largest)
      destinations.push_back(pick);
  }

  const std::filesystem::path output(argv[1]);
  std::error_code ec;
  if (output.has_parent_path())
    std::filesystem::create_directories(output.parent_path(), ec);
  const std::string temporary = output.string() + ".tmp";
  std::FILE* out = std::fopen(temporary.c_str(), "wb");
  if (out == nullptr) {
    std::perror(temporary.c_str());
    return 1;
  }
  std::fprintf(out, "{\"num_nodes\": %d,\n\"labels\": [", count);
  // Labels look like the ids of a map's nodes: large, increasing, with gaps.
  uint64_t id = 251000000;
  for (int i = 0; i < count; ++i) {
    id += 1 + random.below(40);
    std::fprintf(out, "%s\"%llu\"", i ? "," : "", static_cast<unsigned long long>(id));
    if (i % 16 == 15)
      std::fputc('\n', out);
  }
  std::fputs("],\n\"destinations\": [", out);
  for (int i = 0; i < kDestinations; ++i)
    std::fprintf(out, "%s%d", i ? ", " : "", destinations[i]);
  std::fputs("],\n\"adjacency_lists\": [", out);
  bool first = true;
  for (int i = 0; i < count; ++i) {
    if (corners[i].edges.empty())
      continue;
    std::fprintf(out, "%s\n[%d", first ? "" : ",", i);
    for (const Edge& edge : corners[i].edges)
      std::fprintf(out, ", [%d, %d]", edge.to, edge.weight);
    std::fputc(']', out);
    first = false;
  }
  std::fputs("]}\n", out);
  const bool written = std::ferror(out) == 0;
  if (std::fclose(out) != 0 || !written) {
    std::fprintf(stderr, "make_dijkstra_graph: cannot write %s\n", temporary.c_str());
    std::remove(temporary.c_str());
    return 1;
  }
  std::filesystem::rename(temporary, output, ec);
  if (ec) {
    std::fprintf(stderr, "make_dijkstra_graph: %s\n", ec.message().c_str());
    return 1;
  }
  return 0;
}
