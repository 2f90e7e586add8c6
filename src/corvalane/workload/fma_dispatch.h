#ifndef CORVALANE_WORKLOAD_FMA_DISPATCH_H_
#define CORVALANE_WORKLOAD_FMA_DISPATCH_H_

// Kernels that fuse multiply-adds write std::fma explicitly (and nothing else
// is contracted), so their results are the same on every machine. On x86_64
// the portable baseline has no FMA instruction and std::fma becomes a library
// call; such kernels are therefore compiled twice, once as is and once with
// CV_TARGET_FMA, and the FMA copy is chosen at run time when the processor
// has the instruction. Both copies give bit-identical results.
//
// A kernel body meant for both copies is an always-inline function, so that
// it is compiled into each copy with that copy's instruction set:
//
//   CV_KERNEL_INLINE void body(...) { ... std::fma(a, b, c) ... }
//   void kernel_baseline(...) { body(...); }
//   #if CV_HAVE_FMA_VARIANT
//   CV_TARGET_FMA void kernel_fma(...) { body(...); }
//   #endif

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define CV_HAVE_FMA_VARIANT 1
#define CV_TARGET_FMA __attribute__((target("fma")))
#else
#define CV_HAVE_FMA_VARIANT 0
#define CV_TARGET_FMA
#endif

#define CV_KERNEL_INLINE [[gnu::always_inline]] inline

// True when the FMA copies may run on this processor. Always false where no
// such copies exist (the baseline itself fuses there, as on AArch64).
inline bool fma_variant_usable() {
#if CV_HAVE_FMA_VARIANT
  return __builtin_cpu_supports("fma");
#else
  return false;
#endif
}

#endif  // CORVALANE_WORKLOAD_FMA_DISPATCH_H_
