#ifndef CORVALANE_DOCUMENT_CHECKSUM_SALTS_H_
#define CORVALANE_DOCUMENT_CHECKSUM_SALTS_H_

namespace document_internal {

// The first text of each kind's digest. Changing one invalidates every saved
// result of that kind.
inline constexpr char kBenchmarkChecksumSalt[] = "5e1d0c3b9a7f6e2d4c8b1a0f9e3d7c6b5a4f2e1d";
// Shared by the section and the workload documents.
inline constexpr char kSectionChecksumSalt[] = "7c04e1b95d2a8f36c0e7d4b1a9f25c83e6d0b7a4";

}  // namespace document_internal

#endif  // CORVALANE_DOCUMENT_CHECKSUM_SALTS_H_
