#ifndef SYSINFO_DARWIN_SYSTEM_H_
#define SYSINFO_DARWIN_SYSTEM_H_

#include <string>
#include <vector>

#include "sysinfo/base_system.h"

// The system object of Apple kernels, reading model, board, bus clock and
// memory from the named kernel values. Never created by itself: the concrete
// object derives from it. Same threading rules as BaseSystem.
class DarwinSystem : public BaseSystem {
 public:
  ~DarwinSystem() override;

  // The Mac model table's name for model_id() and the processor brand.
  std::string model() const override;
  // "hw.model".
  std::string model_id() const override;
  // model_id(), as there is no firmware table.
  std::string motherboard() const override;
  std::string os() const override;
  uint64_t bus_frequency() const override;  // "hw.busfrequency"
  uint64_t memory_size() const override;    // "hw.memsize"
  std::string memory_type() const override;

  // Nothing fills it.
  virtual std::vector<std::string> gpu_models() const;

 protected:
  DarwinSystem();
};

#endif  // SYSINFO_DARWIN_SYSTEM_H_
