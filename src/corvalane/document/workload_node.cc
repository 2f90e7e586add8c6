#include "corvalane/document/workload_node.h"

#include <cmath>
#include <iomanip>
#include <locale>
#include <sstream>

#include "base/string_table.h"

namespace {

constexpr int kBarLength = 40;

// Bars for a score against the score of a full bar: truncated toward zero and
// kept within 0..40, so a score above the scale, a negative score (no
// baseline) or a not-a-number quotient cannot draw outside the bar.
int bar_count(int32_t score, float scale) {
  const double n = static_cast<double>(static_cast<float>(score) / scale) * 40.0;
  if (!(n > 0.0))
    return 0;
  if (n >= kBarLength)
    return kBarLength;
  return static_cast<int>(n);
}

}  // namespace

const NodeElement WorkloadNode::s_elements[] = {
    node_element<&WorkloadNode::name>("name"),
    node_element<&WorkloadNode::id>("id"),
    node_element<&WorkloadNode::units>("units"),
    node_element<&WorkloadNode::score>("score"),
    node_element<&WorkloadNode::multicore_score>("multicore_score"),
    node_element<&WorkloadNode::multicore_rate>("multicore_rate"),
    node_element<&WorkloadNode::results>("results"),
    {},
};

WorkloadNode::~WorkloadNode() {
  release_node_array(results);
}

const NodeElement* WorkloadNode::elements() const {
  return s_elements;
}

std::string WorkloadNode::checksum() const {
  std::string text =
      std::to_string(id) + name + std::to_string(score) + std::to_string(multicore_score);
  for (const WorkloadResultNode* result : results)
    text += result->checksum();
  return text;
}

std::string WorkloadNode::text(float scale) const {
  std::ostringstream out;
  out.imbue(std::locale::classic());
  out.setf(std::ios::fixed | std::ios::right);
  out << "  " << name << "\n";
  const StringTable* strings = StringTable::instance();
  for (const WorkloadResultNode* result : results) {
    const bool multicore = result->threads >= 2;
    const char* label = multicore ? "result_multicore" : "result_singlecore";
    out << "    " << strings->get_string(label);
    out << (multicore ? "        " : "       ");
    out << std::setw(7) << result->score << " ";
    out << std::string(bar_count(result->score, scale), '|') << "\n";
  }
  return out.str();
}
