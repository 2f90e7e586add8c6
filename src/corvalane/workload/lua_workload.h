#ifndef CORVALANE_WORKLOAD_LUA_WORKLOAD_H_
#define CORVALANE_WORKLOAD_LUA_WORKLOAD_H_

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "corvalane/workload/workload.h"

struct lua_State;

namespace workload_internal {
struct LuaStateCloser {
  void operator()(lua_State* state) const;
};
using LuaStatePtr = std::unique_ptr<lua_State, LuaStateCloser>;
}  // namespace workload_internal

// "Lua" (1012): every thread has its own Lua 5.2 interpreter, with all the
// standard libraries and the scripts "workload/lua-library.lua" and
// "workload/lua-workload.lua" run in it, and calls the scripts' global
// lua_workload(json, template) once per iteration: the processor list
// ("workload/processor-mobile.json" for size class 0, "workload/processor.json"
// for 1) rendered through "workload/processor-chart.mustache".
//
// A state belongs to its thread during the run; globals the script sets live
// on from one iteration to the next. No function of the program is
// registered in the interpreters.
class LuaWorkload : public Workload {
 public:
  // Builds the workload; the constructor reads the size class.
  static Workload* factory(const WorkloadParameters* params, const WorkloadOptions* options);

  // Throws std::runtime_error when an asset is missing and std::bad_alloc
  // when an interpreter cannot be made. Errors while loading or running the
  // scripts are ignored here; they show in the iterations.
  LuaWorkload(const WorkloadParameters* params, const WorkloadOptions* options);
  ~LuaWorkload() override;

  WorkloadUnit units() const override { return kWorkloadUnitBytesPerSecond; }
  void reset() override {}
  void worker(int tid) override;
  // The processor list's bytes times the thread count.
  uint64_t compute_work() const override;

  // The string thread tid's latest call returned.
  const std::string& output(int tid) const { return results_[tid]; }

 private:
  std::vector<workload_internal::LuaStatePtr> states_;
  std::vector<std::string> results_;
  std::string json_;
  std::string chart_;
};

namespace workload_internal {
// A fresh interpreter with the standard libraries, after running each chunk
// in order; a chunk that fails to load or run is skipped silently.
// Throws std::bad_alloc when the interpreter cannot be made.
LuaStatePtr new_lua_state(const std::vector<std::string>& chunks);
// Calls the global lua_workload(json, chart) and returns its string form, ""
// for a result without one. A failed call logs "Assert failed: false. " and
// a result that is neither string nor number "Assert failed:
// lua_isstring(L, -1). ", both FATAL (which does not stop the program). The
// stack is left as it was.
std::string call_lua_workload(lua_State* L, const std::string& json, const std::string& chart);
}  // namespace workload_internal

#endif  // CORVALANE_WORKLOAD_LUA_WORKLOAD_H_
