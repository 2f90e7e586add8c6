/*
 * Checks the Lua workload in four ways. First, its output on every thread must match what the
 * stock `lua5.2` interpreter prints for the same scripts and inputs. Second, its work count is
 * checked for both known size classes and for an unknown one. Third, `call_lua_workload` must turn
 * each kind of return value or failure into text and leave the Lua stack empty. Fourth, globals
 * set by one call must still be there in the next call on the same state.
 */
#include "corvalane/workload/lua_workload.h"

#include <gtest/gtest.h>

#include <lua.hpp>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "corvalane/workload/metadata.h"
#include "support/command_output.h"
#include "support/scoped_temp_dir.h"
#include "support/read_file.h"

namespace {

// What the stock interpreter prints for the same scripts and inputs, read
// from the source tree the archive is packed from.
std::string reference_output(const std::string& json_name) {
  // The driver script and the interpreter's output both live in this directory, which stays in
  // scope until the output has been read below.
  test::ScopedTempDir dir("lua");
  const std::string driver = (dir.path() / "driver.lua").string();
  const std::string output = (dir.path() / "output.html").string();
  // The driver takes the assets directory as `arg[1]` and the JSON file name as `arg[2]`. It loads
  // the library and workload scripts, reads the JSON and the chart template as raw bytes, and
  // writes the result of `lua_workload` to standard output.
  std::ofstream(driver) << R"(
local dir, json = arg[1], arg[2]
dofile(dir .. "/lua-library.lua")
dofile(dir .. "/lua-workload.lua")
local function read(name)
  local f = assert(io.open(name, "rb"))
  local text = f:read("*a")
  f:close()
  return text
end
io.write(lua_workload(read(dir .. "/" .. json), read(dir .. "/processor-chart.mustache")))
)";
  const std::string assets = std::string(CORVALANE_SOURCE_DIR) + "/assets/workload";
  // Standard output goes to the file, so the only text the command itself prints is the `echo $?`
  // line, which is the interpreter's exit status.
  const std::string status = test::command_output("lua5.2 '" + driver + "' '" + assets + "' '" +
                                                  json_name + "' > '" + output + "'; echo $?");
  EXPECT_EQ(status, "0") << "lua5.2 " << driver;
  return test::read_file(output);
}

TEST(LuaWorkloadTest, OutputEqualsTheStockInterpreterOnEveryThreadAndIteration) {
  struct Case {
    uint32_t size_class;
    const char* json;
  };
  // Size class 0 reads the mobile JSON and size class 1 the full one, matching the reference run
  // of each case.
  for (const Case& c : {Case{0, "processor-mobile.json"}, Case{1, "processor.json"}}) {
    SCOPED_TRACE(c.json);
    const std::string expected = reference_output(c.json);
    // A failed or truncated reference run would otherwise be compared as a short string; this
    // check requires a whole HTML page first.
    ASSERT_GT(expected.size(), 1000u);
    ASSERT_NE(expected.find("</html>"), std::string::npos);

    WorkloadParameters params{kWorkloadLua, true};
    WorkloadOptions options;
    options.size_class = c.size_class;
    options.threads = 3;
    options.iterations = 2;
    std::unique_ptr<Workload> workload(LuaWorkload::factory(&params, &options));
    auto* lua = static_cast<LuaWorkload*>(workload.get());
    // Script assertion failures in the worker are reported on stderr as "Assert failed", so stderr
    // is captured to catch them.
    testing::internal::CaptureStderr();
    workload->run();
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(log.find("Assert failed"), std::string::npos) << log;
    const std::string json =
        test::read_file(std::string(CORVALANE_SOURCE_DIR) + "/assets/workload/" + c.json);
    // Work is the JSON size times the 3 threads and does not grow with the 2 iterations.
    EXPECT_EQ(workload->compute_work(), json.size() * 3);
    EXPECT_EQ(workload->result().work, json.size() * 3);
    for (int tid = 0; tid < 3; ++tid)
      EXPECT_EQ(lua->output(tid), expected) << "tid " << tid;
    // Later calls on the same state give the same text: nothing is carried over.
    lua->worker(0);
    EXPECT_EQ(lua->output(0), expected);
  }
}

TEST(LuaWorkloadTest, UnknownSizeClassHasNoInput) {
  // The registry must hand out this class's own factory for the Lua type.
  EXPECT_EQ(Metadata::workload_factory(kWorkloadLua), &LuaWorkload::factory);
  WorkloadParameters params{kWorkloadLua, false};
  WorkloadOptions options;
  options.size_class = 2;
  LuaWorkload workload(&params, &options);
  // Size class 2 has no JSON, so the directly built workload counts no work.
  EXPECT_EQ(workload.compute_work(), 0u);
}

TEST(LuaWorkloadTest, ResultsOfEveryKind) {
  struct Case {
    const char* script;
    const char* expected;
    const char* log;  // "" for none
  };
  // Results cover several cases. Numbers are turned into text by Lua, so `#"json"` plus 0.5 gives
  // "4.5". Nil and tables fail the string check and yield "". A raised error, or a chunk that
  // never defines `lua_workload`, yields the error message as the result. A returned string stops
  // at its first zero byte.
  const Case cases[] = {
      {"function lua_workload(j, t) return j .. '|' .. t end", "json|chart", ""},
      {"function lua_workload(j, t) return 42 end", "42", ""},
      {"function lua_workload(j, t) return #j + 0.5 end", "4.5", ""},
      {"function lua_workload(j, t) return nil end", "", "Assert failed: lua_isstring(L, -1). "},
      {"function lua_workload(j, t) return {} end", "", "Assert failed: lua_isstring(L, -1). "},
      {"function lua_workload(j, t) error('broken', 0) end", "broken", "Assert failed: false. "},
      {"this is not Lua", "attempt to call a nil value", "Assert failed: false. "},
      {"function lua_workload(j, t) return 'a\\0b' end", "a", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    workload_internal::LuaStatePtr state = workload_internal::new_lua_state({c.script});
    lua_State* L = state.get();
    testing::internal::CaptureStderr();
    const std::string result = workload_internal::call_lua_workload(L, "json", "chart");
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(result, c.expected);
    // The stack must be back to empty after every call, whether it succeeded or failed.
    EXPECT_EQ(lua_gettop(L), 0);
    if (*c.log == '\0') {
      EXPECT_EQ(log, "");
    } else {
      EXPECT_NE(log.find(c.log), std::string::npos) << log;
      // Every failure is logged at FATAL level with the source file's path, and the test still
      // goes on to the next case.
      EXPECT_NE(log.find(":FATAL:src/corvalane/workload/lua_workload.cc"), std::string::npos)
          << log;
    }
  }
}

TEST(LuaWorkloadTest, GlobalsLiveFromOneCallToTheNext) {
  // The chunks run in order into one state, so `calls` exists before `lua_workload` first reads
  // it.
  workload_internal::LuaStatePtr state = workload_internal::new_lua_state(
      {"calls = 0", "function lua_workload(j, t) calls = calls + 1 return calls end"});
  EXPECT_EQ(workload_internal::call_lua_workload(state.get(), "", ""), "1");
  EXPECT_EQ(workload_internal::call_lua_workload(state.get(), "", ""), "2");
}

}  // namespace
