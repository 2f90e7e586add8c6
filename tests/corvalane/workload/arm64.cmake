# The cipher and hash kernels with their known-answer tests, cross-compiled
# for AArch64 as one static binary and run under qemu-user with a processor
# that has the cryptography extensions, so the ARMv8 forms run and are
# compared with the portable ones here. GoogleTest is built from its sources
# with the cross compiler; nothing else is linked.

find_program(CORVALANE_AARCH64_CXX aarch64-linux-gnu-g++)
find_program(CORVALANE_QEMU_AARCH64 qemu-aarch64-static)
set(gtest_source_dir /usr/src/googletest/googletest)

if(NOT CORVALANE_AARCH64_CXX OR NOT CORVALANE_QEMU_AARCH64 OR NOT EXISTS ${gtest_source_dir}/src/gtest-all.cc)
  foreach(name crypto_kernels_arm64 numeric_kernels_arm64)
    add_test(NAME ${name}
      COMMAND sh -c "echo 'skipped: needs aarch64-linux-gnu-g++, qemu-aarch64-static and the GoogleTest sources (scripts/setup.sh installs them)'; exit 77")
    set_tests_properties(${name} PROPERTIES SKIP_RETURN_CODE 77)
  endforeach()
  return()
endif()

set(arm64_dir ${CMAKE_CURRENT_BINARY_DIR}/arm64)
set(arm64_flags -std=c++20 -O2 -Wall -Wextra -Wno-unused-parameter -ffp-contract=off -pthread
  -fmacro-prefix-map=${CMAKE_SOURCE_DIR}/=)
set(arm64_gtest_flags -I${gtest_source_dir}/include -I${gtest_source_dir})

set(arm64_gtest_objects)
foreach(part gtest-all gtest_main)
  add_custom_command(OUTPUT ${arm64_dir}/${part}.o
    COMMAND ${CMAKE_COMMAND} -E make_directory ${arm64_dir}
    COMMAND ${CORVALANE_AARCH64_CXX} ${arm64_flags} ${arm64_gtest_flags}
      -c ${gtest_source_dir}/src/${part}.cc -o ${arm64_dir}/${part}.o
    DEPENDS ${gtest_source_dir}/src/${part}.cc
    COMMENT "Building GoogleTest ${part} for AArch64")
  list(APPEND arm64_gtest_objects ${arm64_dir}/${part}.o)
endforeach()

set(arm64_sources
  ${CMAKE_SOURCE_DIR}/src/base/check.cc
  ${CMAKE_SOURCE_DIR}/src/base/cpu_dispatch.cc
  ${CMAKE_SOURCE_DIR}/src/corvalane/workload/aes.cc
  ${CMAKE_SOURCE_DIR}/src/corvalane/workload/aes_armv8.cc
  ${CMAKE_SOURCE_DIR}/src/corvalane/workload/aes_ni.cc
  ${CMAKE_SOURCE_DIR}/src/corvalane/workload/crypto_forms.cc
  ${CMAKE_SOURCE_DIR}/src/corvalane/workload/sha1.cc
  ${CMAKE_SOURCE_DIR}/src/corvalane/workload/sha1_armv8.cc
  ${CMAKE_SOURCE_DIR}/src/corvalane/workload/sha1_ni.cc
  ${CMAKE_SOURCE_DIR}/src/corvalane/workload/sha2.cc
  ${CMAKE_SOURCE_DIR}/src/corvalane/workload/twofish.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/crypto_kernels_unittest.cc)
set(arm64_headers
  ${CMAKE_SOURCE_DIR}/src/base/check.h
  ${CMAKE_SOURCE_DIR}/src/base/cpu_dispatch.h
  ${CMAKE_SOURCE_DIR}/src/base/logging.h
  ${CMAKE_SOURCE_DIR}/src/corvalane/workload/aes.h
  ${CMAKE_SOURCE_DIR}/src/corvalane/workload/byte_order.h
  ${CMAKE_SOURCE_DIR}/src/corvalane/workload/crypto_forms.h
  ${CMAKE_SOURCE_DIR}/src/corvalane/workload/sha.h
  ${CMAKE_SOURCE_DIR}/src/corvalane/workload/sha_common.h
  ${CMAKE_SOURCE_DIR}/src/corvalane/workload/twofish.h
  ${CMAKE_SOURCE_DIR}/src/corvalane/workload/workload_types.h
  ${CMAKE_CURRENT_SOURCE_DIR}/crypto_forms_test_util.h
  ${CMAKE_SOURCE_DIR}/tests/support/hex.h)

add_custom_command(OUTPUT ${arm64_dir}/crypto_kernels_arm64
  COMMAND ${CORVALANE_AARCH64_CXX} ${arm64_flags} ${arm64_gtest_flags}
    -I${CMAKE_SOURCE_DIR}/src -I${CMAKE_SOURCE_DIR}/tests
    ${arm64_sources} ${arm64_gtest_objects} -static -o ${arm64_dir}/crypto_kernels_arm64
    # The linker warns that GoogleTest's result streaming (getaddrinfo) would
    # need glibc's shared libraries; the test never streams.
    -Wl,--no-warnings
  DEPENDS ${arm64_sources} ${arm64_headers} ${arm64_gtest_objects}
  COMMENT "Building the crypto kernel tests for AArch64")
add_custom_target(crypto_kernels_arm64 ALL DEPENDS ${arm64_dir}/crypto_kernels_arm64)

add_test(NAME crypto_kernels_arm64
  COMMAND ${CORVALANE_QEMU_AARCH64} -cpu max ${arm64_dir}/crypto_kernels_arm64)
set_tests_properties(crypto_kernels_arm64 PROPERTIES TIMEOUT 300)

# The GEMM kernel's NEON copy and the FFT, with the same GoogleTest objects.
set(numeric_arm64_sources
  ${CMAKE_SOURCE_DIR}/src/base/alloc.cc
  ${CMAKE_SOURCE_DIR}/src/base/check.cc
  ${CMAKE_SOURCE_DIR}/src/base/cpu_dispatch.cc
  ${CMAKE_SOURCE_DIR}/src/base/mutex.cc
  ${CMAKE_SOURCE_DIR}/src/corvalane/workload/fft.cc
  ${CMAKE_SOURCE_DIR}/src/corvalane/workload/gemm_kernel.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/numeric_kernels_unittest.cc)
set(numeric_arm64_headers
  ${CMAKE_SOURCE_DIR}/src/base/aligned_array.h
  ${CMAKE_SOURCE_DIR}/src/base/alloc.h
  ${CMAKE_SOURCE_DIR}/src/base/check.h
  ${CMAKE_SOURCE_DIR}/src/base/cpu_dispatch.h
  ${CMAKE_SOURCE_DIR}/src/base/mutex.h
  ${CMAKE_SOURCE_DIR}/src/corvalane/workload/fft.h
  ${CMAKE_SOURCE_DIR}/src/corvalane/workload/gemm_kernel.h)

add_custom_command(OUTPUT ${arm64_dir}/numeric_kernels_arm64
  COMMAND ${CORVALANE_AARCH64_CXX} ${arm64_flags} ${arm64_gtest_flags}
    -I${CMAKE_SOURCE_DIR}/src -I${CMAKE_SOURCE_DIR}/tests
    ${numeric_arm64_sources} ${arm64_gtest_objects} -static -o ${arm64_dir}/numeric_kernels_arm64
    -Wl,--no-warnings
  DEPENDS ${numeric_arm64_sources} ${numeric_arm64_headers} ${arm64_gtest_objects}
  COMMENT "Building the numeric kernel tests for AArch64")
add_custom_target(numeric_kernels_arm64 ALL DEPENDS ${arm64_dir}/numeric_kernels_arm64)

add_test(NAME numeric_kernels_arm64
  COMMAND ${CORVALANE_QEMU_AARCH64} ${arm64_dir}/numeric_kernels_arm64)
set_tests_properties(numeric_kernels_arm64 PROPERTIES TIMEOUT 300)
