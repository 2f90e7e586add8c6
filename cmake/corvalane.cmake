# Shared flags and the two helpers every directory uses.

# Test code (below) compiles at -O0, except in a cross build, whose tests run
# under emulation: there the time -O1 saves in running them outweighs what it
# costs to compile. (At -O1 GCC 12 reports out-of-bounds copies inside
# std::string that are not there.)
if(CMAKE_CROSSCOMPILING)
  set(corvalane_test_optimisation -O1 -Wno-array-bounds -Wno-stringop-overflow)
else()
  set(corvalane_test_optimisation -O0)
endif()
# Libraries that never run inside a timed window (UNTIMED) keep -O2, as they
# are the program's own code, except in a sanitizer tree, which times nothing
# and whose program nobody runs for speed: there they build like test code.
# The benchmark code keeps full debug information, except in a sanitizer tree,
# where line tables are enough for the reports' stack traces, and in a cross
# build, where they are enough for a stack trace on the board and the test
# command builds it beside two other trees. Debug information never changes
# the code GCC generates.
if(CORVALANE_SANITIZE STREQUAL "")
  set(corvalane_untimed_optimisation -O2)
  if(CMAKE_CROSSCOMPILING)
    set(corvalane_benchmark_debug_info -g1)
  else()
    set(corvalane_benchmark_debug_info -g)
  endif()
else()
  set(corvalane_untimed_optimisation ${corvalane_test_optimisation})
  set(corvalane_benchmark_debug_info -g1)
endif()

add_library(corvalane_flags INTERFACE)
target_compile_options(corvalane_flags INTERFACE
  -Wall -Wextra -Wno-unused-parameter
  # The one optimisation level of all our code, whatever the build type: it
  # comes after the build type's flags, so a Release build's -O3 (or a Debug
  # build's -O0) cannot make scores depend on how the tree was configured.
  # The benchmark code keeps -O2 in every tree, with -g but in a sanitizer
  # tree (above). Test code (CORVALANE_TEST_CODE: the test executables)
  # compiles at -O0 (above) in about half the time, and code that is never
  # timed (CORVALANE_UNTIMED: test code and the UNTIMED libraries) with line
  # tables only, which saves about a third of the compile time full debug
  # information takes and still gives a failure's stack trace its files and
  # lines. Debug information never changes the code GCC generates. (A test
  # file compiled inside a batch counts as a header for the
  # anonymous-namespace base class warning.)
  "$<IF:$<BOOL:$<TARGET_PROPERTY:CORVALANE_TEST_CODE>>,${corvalane_test_optimisation};-g1;-Wno-subobject-linkage,$<IF:$<BOOL:$<TARGET_PROPERTY:CORVALANE_UNTIMED>>,${corvalane_untimed_optimisation};-g1,-O2;${corvalane_benchmark_debug_info}>>"
  # No fusing behind our back: a kernel that wants a fused multiply-add says so
  # with std::fma, so results are identical on every machine.
  -ffp-contract=off
  # Log records and check failures name files as src/base/alloc.cc.
  -fmacro-prefix-map=${CMAKE_SOURCE_DIR}/=)
target_include_directories(corvalane_flags INTERFACE ${CMAKE_SOURCE_DIR}/src)

if(CORVALANE_SANITIZE STREQUAL "address")
  # The undefined-behaviour checks instrument our code, not the tests' own:
  # in a test executable (mostly GoogleTest's macros) they about double the
  # compile time for checks of the tests' own arithmetic. The address checks
  # cover both. (An inline function that a test compiles too may keep the
  # test's copy, without them.)
  target_compile_options(corvalane_flags INTERFACE
    "$<IF:$<BOOL:$<TARGET_PROPERTY:CORVALANE_TEST_CODE>>,-fsanitize=address,-fsanitize=address$<COMMA>undefined;-fno-sanitize-recover=undefined>"
    -fno-omit-frame-pointer
    # GCC 12 reports false maybe-uninitialized warnings inside the standard
    # library when sanitizers instrument it.
    -Wno-maybe-uninitialized)
  # Many tests start the program: with the runtimes linked in and no
  # relocations of its own to apply, a process starts in about three
  # quarters of the time.
  target_link_options(corvalane_flags INTERFACE -fsanitize=address,undefined
    -static-libasan -static-libubsan -no-pie)
  # The tree whose tests run every "loop thread only" check
  # (platform/sequence_checker.h); release builds compile them out.
  target_compile_definitions(corvalane_flags INTERFACE CORVALANE_CHECK_SEQUENCE)
elseif(CORVALANE_SANITIZE STREQUAL "thread")
  target_compile_options(corvalane_flags INTERFACE -fsanitize=thread -fno-omit-frame-pointer)
  target_link_options(corvalane_flags INTERFACE -fsanitize=thread)
elseif(NOT CORVALANE_SANITIZE STREQUAL "")
  message(FATAL_ERROR "CORVALANE_SANITIZE must be empty, address or thread")
endif()

# corvalane_library(NAME base SOURCES a.cc b.cc DEPS corvalane::platform PRIVATE_DEPS BZip2::BZip2
#                   [BATCHED] [UNTIMED])
# makes the static library corvalane_<NAME> with the alias corvalane::<NAME>.
# BATCHED compiles its sources as one unit, which instantiates the standard
# library and JSON code its files share once: never for workload or scoring
# code (a file of it that is, or that the timed hand-over uses, is left out
# with SKIP_UNITY_BUILD_INCLUSION). A file's file-local names must differ from
# those of the other files of its library. UNTIMED code never runs inside a
# timed window (the application, the server, the cloud client, the overlay, the
# commands, the result documents, the templates): it builds with line tables
# only, and in a sanitizer tree as test code does.
function(corvalane_library)
  cmake_parse_arguments(ARG "BATCHED;UNTIMED" "NAME" "SOURCES;DEPS;PRIVATE_DEPS" ${ARGN})
  add_library(corvalane_${ARG_NAME} STATIC ${ARG_SOURCES})
  add_library(corvalane::${ARG_NAME} ALIAS corvalane_${ARG_NAME})
  target_link_libraries(corvalane_${ARG_NAME} PUBLIC corvalane_flags ${ARG_DEPS} PRIVATE ${ARG_PRIVATE_DEPS})
  if(ARG_BATCHED)
    set_target_properties(corvalane_${ARG_NAME} PROPERTIES
      UNITY_BUILD ON UNITY_BUILD_MODE BATCH UNITY_BUILD_BATCH_SIZE 0)
  endif()
  if(ARG_UNTIMED)
    set_target_properties(corvalane_${ARG_NAME} PROPERTIES CORVALANE_UNTIMED ON)
  endif()
endfunction()

# corvalane_test(NAME base_tests SOURCES x_unittest.cc DEPS corvalane::base [USES_ARCHIVE])
# makes one GoogleTest executable and registers its tests with CTest.
# USES_ARCHIVE points the asset registry at the archive this build packs
# (tests/support/test_archive.cc), for tests that read the string table or
# workload inputs.
function(corvalane_test)
  cmake_parse_arguments(ARG "USES_ARCHIVE" "NAME" "SOURCES;DEPS" ${ARGN})
  add_executable(${ARG_NAME} ${ARG_SOURCES})
  if(ARG_USES_ARCHIVE)
    target_sources(${ARG_NAME} PRIVATE ${CMAKE_SOURCE_DIR}/tests/support/test_archive.cc)
    target_compile_definitions(${ARG_NAME} PRIVATE
      CORVALANE_TEST_ARCHIVE="${CMAKE_BINARY_DIR}/corvalane.vxar")
    add_dependencies(${ARG_NAME} corvalane_archive)
  endif()
  target_include_directories(${ARG_NAME} PRIVATE ${CMAKE_SOURCE_DIR}/tests)
  target_link_libraries(${ARG_NAME} PRIVATE corvalane_flags ${ARG_DEPS} GTest::gtest GTest::gmock GTest::gtest_main)
  corvalane_test_build_speed(${ARG_NAME})
  target_compile_definitions(${ARG_NAME} PRIVATE CORVALANE_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
  if(CORVALANE_SANITIZE STREQUAL "")
    gtest_discover_tests(${ARG_NAME} DISCOVERY_MODE PRE_TEST
      PROPERTIES ENVIRONMENT "CORVALANE_SOURCE_DIR=${CMAKE_SOURCE_DIR}")
  else()
    # A sanitizer program takes a fifth of a second to start, a thousand
    # times over when every test is a process of its own: a sanitizer tree
    # runs each program whole, once. The plain tree runs every test alone.
    add_test(NAME ${ARG_NAME} COMMAND ${ARG_NAME} --gtest_brief=1)
    set_tests_properties(${ARG_NAME} PROPERTIES
      ENVIRONMENT "CORVALANE_SOURCE_DIR=${CMAKE_SOURCE_DIR}" COST 20 TIMEOUT 1200)
  endif()
endfunction()

# The header every test file parses first, GoogleTest's, and the standard
# headers most of them use are compiled once per tree and shared by every test
# executable. The library code in src/ is compiled without it.
function(corvalane_test_pch)
  if(TARGET corvalane_test_pch)
    return()
  endif()
  set(anchor ${CMAKE_BINARY_DIR}/corvalane_test_pch.cc)
  file(CONFIGURE OUTPUT ${anchor} CONTENT "// The shared test header's own target.\n")
  add_library(corvalane_test_pch OBJECT ${anchor})
  set_target_properties(corvalane_test_pch PROPERTIES CORVALANE_TEST_CODE ON)
  target_link_libraries(corvalane_test_pch PRIVATE corvalane_flags GTest::gtest)
  target_precompile_headers(corvalane_test_pch PRIVATE
    <gtest/gtest.h>
    <algorithm> <atomic> <chrono> <cmath> <cstdint> <cstdio> <cstdlib> <cstring>
    <filesystem> <fstream> <functional> <map> <memory> <optional> <random>
    <regex> <sstream> <string> <thread> <vector>)
endfunction()

# Test executables build as test code (above), with the shared header, and
# as one unit per executable, which instantiates the GoogleTest and standard
# library code its files share once. A test file's
# file-local names (its anonymous namespace) must therefore differ from those
# of the other files of its executable.
function(corvalane_test_build_speed target)
  corvalane_test_pch()
  # gold links a test executable in about half the time of the default
  # linker; the benchmark itself keeps the default one.
  include(CheckLinkerFlag)
  check_linker_flag(CXX -fuse-ld=gold CORVALANE_HAVE_GOLD)
  if(CORVALANE_HAVE_GOLD)
    target_link_options(${target} PRIVATE -fuse-ld=gold)
  endif()
  # Every test runs in a process of its own: a position-dependent executable
  # has no relocations of its own to apply at each start (a fifth of a
  # sanitizer test program's start-up).
  target_link_options(${target} PRIVATE -no-pie)
  set_target_properties(${target} PROPERTIES
    CORVALANE_TEST_CODE ON
    UNITY_BUILD ON
    UNITY_BUILD_MODE BATCH
    UNITY_BUILD_BATCH_SIZE 0)
  target_precompile_headers(${target} REUSE_FROM corvalane_test_pch)
endfunction()
