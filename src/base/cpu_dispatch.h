#ifndef BASE_CPU_DISPATCH_H_
#define BASE_CPU_DISPATCH_H_

#include <cstdint>

// Processor-feature dispatch, chosen once.
//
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
//
// The choice is a table of function pointers built on first use, never an
// ifunc (load-time resolvers run before ThreadSanitizer is initialised):
//
//   const Kernels& kernels() {
//     static const Kernels chosen = cpu::has_fma() ? Kernels{kernel_fma}
//                                                  : Kernels{kernel_baseline};
//     return chosen;
//   }
//
// Choosers that pick among instruction-set extensions take the feature word
// as an argument (see Arm64Features and X86Features), so tests can pass every
// combination.

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define CV_HAVE_FMA_VARIANT 1
// FMA implies AVX, which would let the compiler widen vectorised loops to
// 256 bits; the FMA copy stays at the baseline's 128-bit width so that both
// copies run the same kernel shape and differ only in fusing.
#define CV_TARGET_FMA __attribute__((target("fma,prefer-vector-width=128")))
#else
#define CV_HAVE_FMA_VARIANT 0
#define CV_TARGET_FMA
#endif

#define CV_KERNEL_INLINE [[gnu::always_inline]] inline

namespace cpu {

// True when the FMA copies may run on this processor. Always false where no
// such copies exist (the baseline itself fuses there, as on AArch64).
bool has_fma();

// The AArch64 cryptography extensions, as the kernel's HWCAP word reports
// them. Bits as Linux defines them for arm64.
struct Arm64Features {
  bool aes = false;
  bool pmull = false;
  bool sha1 = false;
  bool sha2 = false;
};

inline constexpr uint64_t kHwcapAes = 1u << 3;
inline constexpr uint64_t kHwcapPmull = 1u << 4;
inline constexpr uint64_t kHwcapSha1 = 1u << 5;
inline constexpr uint64_t kHwcapSha2 = 1u << 6;

Arm64Features arm64_features_from_hwcap(uint64_t hwcap);

// This processor's features: getauxval(AT_HWCAP) on AArch64, none elsewhere.
Arm64Features arm64_features();

// The x86 extensions the AES-NI and SHA-NI forms are compiled for, as CPUID
// reports them: leaf 1 ECX bits 9 (SSSE3), 19 (SSE4.1) and 25 (AES), leaf 7
// EBX bit 29 (SHA).
struct X86Features {
  bool aes = false;
  bool sha = false;
  bool sse41 = false;
  bool ssse3 = false;
};

inline constexpr uint32_t kCpuidSsse3 = 1u << 9;   // leaf 1, ECX
inline constexpr uint32_t kCpuidSse41 = 1u << 19;  // leaf 1, ECX
inline constexpr uint32_t kCpuidAes = 1u << 25;    // leaf 1, ECX
inline constexpr uint32_t kCpuidSha = 1u << 29;    // leaf 7 subleaf 0, EBX

X86Features x86_features_from_cpuid(uint32_t leaf1_ecx, uint32_t leaf7_ebx);

// This processor's features: CPUID on x86_64, none elsewhere.
X86Features x86_features();

}  // namespace cpu

#endif  // BASE_CPU_DISPATCH_H_
