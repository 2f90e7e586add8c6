/*
 * Runs one Lua interpreter per worker thread. The constructor builds each interpreter from the two
 * scripts with new_lua_state and reads the processor JSON and the chart template once. Each worker
 * call passes both to the script's lua_workload through call_lua_workload and stores the string
 * that comes back at its thread's index.
 */
#include "corvalane/workload/lua_workload.h"

#include <lua.hpp>

#include <new>

#include "base/asset_manager.h"
#include "base/check.h"
#include "base/file_asset.h"

namespace workload_internal {

void LuaStateCloser::operator()(lua_State* state) const {
  lua_close(state);
}

LuaStatePtr new_lua_state(const std::vector<std::string>& chunks) {
  LuaStatePtr state(luaL_newstate());
  if (state == nullptr)
    throw std::bad_alloc();
  lua_State* L = state.get();
  luaL_openlibs(L);
  for (const std::string& chunk : chunks) {
    // Results and errors are dropped: what the scripts define is all that
    // counts, and a broken script shows when lua_workload is called.
    if (luaL_loadstring(L, chunk.c_str()) == 0)
      lua_pcall(L, 0, LUA_MULTRET, 0);
    // Clears whatever the chunk returned, or the load error message, so every chunk starts on an
    // empty stack.
    lua_settop(L, 0);
  }
  return state;
}

std::string call_lua_workload(lua_State* L, const std::string& json, const std::string& chart) {
  lua_getglobal(L, "lua_workload");
  lua_pushlstring(L, json.data(), json.size());
  lua_pushlstring(L, chart.data(), chart.size());
  // On failure the error object stands where the result would.
  if (lua_pcall(L, 2, 1, 0) != 0)
    CV_SOFT_CHECK(false);
  CV_SOFT_CHECK(lua_isstring(L, -1));
  const char* text = lua_tolstring(L, -1, nullptr);
  // After a failed call the error object is on top, so when it is a string the error message
  // becomes the result.
  std::string result = text != nullptr ? text : "";
  lua_settop(L, -2);
  return result;
}

}  // namespace workload_internal

Workload* LuaWorkload::factory(const WorkloadParameters* params, const WorkloadOptions* options) {
  return new LuaWorkload(params, options);
}

LuaWorkload::LuaWorkload(const WorkloadParameters* params, const WorkloadOptions* options)
    : Workload(params, options, &Workload::processor_governor) {
  const std::vector<std::string> scripts = {
      AssetManager::find_file("workload/lua-library.lua")->string(),
      AssetManager::find_file("workload/lua-workload.lua")->string(),
  };
  states_.reserve(static_cast<size_t>(thread_count()));
  for (int t = 0; t < thread_count(); ++t) {
    states_.push_back(workload_internal::new_lua_state(scripts));
  }
  // Sized up front so that worker can assign results_[tid] without growing the vector from several
  // threads.
  results_.resize(static_cast<size_t>(thread_count()));
  // Any size class other than 0 or 1 leaves json_ empty, so the script gets an empty string and
  // compute_work returns 0.
  if (options->size_class == 0) {
    json_ = AssetManager::find_file("workload/processor-mobile.json")->string();
  } else if (options->size_class == 1) {
    json_ = AssetManager::find_file("workload/processor.json")->string();
  }
  chart_ = AssetManager::find_file("workload/processor-chart.mustache")->string();
}

LuaWorkload::~LuaWorkload() = default;

void LuaWorkload::worker(int tid) {
  results_[tid] = workload_internal::call_lua_workload(states_[tid].get(), json_, chart_);
}

uint64_t LuaWorkload::compute_work() const {
  // For example, a 20000-byte JSON with 4 threads counts 80000 bytes per iteration.
  return static_cast<uint64_t>(json_.size()) * static_cast<uint64_t>(thread_count());
}
