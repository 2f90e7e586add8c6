#ifndef CORVALANE_WORKLOAD_WORKLOAD_TYPES_H_
#define CORVALANE_WORKLOAD_WORKLOAD_TYPES_H_

#include <cstdint>

// Workload ids. The thousands digit is the section: 1 integer, 2 floating
// point, 3 memory. There is no 2009. Any other value is a valid (unknown) id.
enum WorkloadType : uint32_t {
  kWorkloadAES = 1001,
  kWorkloadTwofish = 1002,
  kWorkloadSHA1 = 1003,
  kWorkloadSHA2 = 1004,
  kWorkloadBZip2Compress = 1005,
  kWorkloadBZip2Decompress = 1006,
  kWorkloadJPEGCompress = 1007,
  kWorkloadJPEGDecompress = 1008,
  kWorkloadPNGCompress = 1009,
  kWorkloadPNGDecompress = 1010,
  kWorkloadSobel = 1011,
  kWorkloadLua = 1012,
  kWorkloadDijkstra = 1013,
  kWorkloadBlackScholes = 2001,
  kWorkloadMandelbrot = 2002,
  kWorkloadSharpen = 2003,
  kWorkloadBlur = 2004,
  kWorkloadSGEMM = 2005,
  kWorkloadDGEMM = 2006,
  kWorkloadSFFT = 2007,
  kWorkloadDFFT = 2008,
  kWorkloadNBody = 2010,
  kWorkloadRaytrace = 2011,
  kWorkloadBicubic = 2012,
  kWorkloadStreamCopy = 3001,
  kWorkloadStreamScale = 3002,
  kWorkloadStreamAdd = 3003,
  kWorkloadStreamTriad = 3004,
};

enum SectionType : uint32_t {
  kSectionInteger = 1,
  kSectionFloatingPoint = 2,
  kSectionMemory = 3,
};

// The unit a workload's rate is expressed in. Only bytes per second uses
// binary (1024) prefixes. No workload reports allocations per second.
enum WorkloadUnit : uint32_t {
  kWorkloadUnitFlops = 1,
  kWorkloadUnitBytesPerSecond = 2,
  kWorkloadUnitAllocsPerSecond = 4,
  kWorkloadUnitPixelsPerSecond = 9,
  kWorkloadUnitNodesPerSecond = 10,
  kWorkloadUnitPairsPerSecond = 11,
};

#endif  // CORVALANE_WORKLOAD_WORKLOAD_TYPES_H_
