// Points the asset registry at the archive this build packs from assets/, so
// the tests see the real English string table and the workloads' inputs.
// Linked into every test binary made with corvalane_test(... USES_ARCHIVE).

#include "support/scoped_archive_path.h"

namespace {

// Set before main, so before the string table is first built.
const test::ScopedArchivePath archive(CORVALANE_TEST_ARCHIVE);

}  // namespace
