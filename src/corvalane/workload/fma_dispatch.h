#ifndef CORVALANE_WORKLOAD_FMA_DISPATCH_H_
#define CORVALANE_WORKLOAD_FMA_DISPATCH_H_

// The FMA dispatch of the workload kernels is the base library's; see
// base/cpu_dispatch.h for how the two copies of a kernel are written and
// chosen.
#include "base/cpu_dispatch.h"

inline bool fma_variant_usable() { return cpu::has_fma(); }

#endif  // CORVALANE_WORKLOAD_FMA_DISPATCH_H_
