#ifndef TESTS_CORVALANE_DOCUMENT_BENCHMARK_FIXTURE_H_
#define TESTS_CORVALANE_DOCUMENT_BENCHMARK_FIXTURE_H_

#include <string>
#include <vector>

#include "corvalane/document/benchmark_document.h"
#include "test_nodes.h"

// The fixed metrics of the fixture results, with markup characters in the
// model and the processor; the caller owns the nodes.
std::vector<SystemNode*> fixture_metrics();

// The platform record of the fixture results: Linux, x86_64, 64 bits; the
// caller owns it.
PlatformNode* fixture_platform();

// A finished benchmark result with fixed contents: three sections, a few
// workloads with both passes, a full set of metrics, and texts that need
// escaping in HTML (the model and the processor carry markup characters).
// Scored, checksummed and with its widths computed, as the driver leaves it.
ScopedNode<BenchmarkDocument> make_fixture_document();
// The same result as a run with one thread makes it (`--threads 1`): the
// multi-core pass on one thread too, and only the passes `single` and
// `multi` asked for.
ScopedNode<BenchmarkDocument> make_one_thread_fixture_document(bool single, bool multi);

// Where the checked-in expected renderings live.
std::string fixture_data_path(const std::string& name);

#endif  // TESTS_CORVALANE_DOCUMENT_BENCHMARK_FIXTURE_H_
