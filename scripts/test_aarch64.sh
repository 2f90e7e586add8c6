#!/usr/bin/env bash
# The AArch64 step of the test command, after the release tree is built
# (build/release): cross-builds the program, its archive and the core
# libraries' tests for AArch64 (build/aarch64) and runs them under qemu-user
# with a processor that has every extension, so the kernels' ARMv8 forms are
# the ones chosen by HWCAP, as on a device. Then checks that:
#   - the cross build's archive, and the archive the generators built for
#     AArch64 pack under emulation, are byte for byte the release tree's;
#   - a short benchmark saved on AArch64 is genuine to the x86_64 program, and
#     the other way round;
#   - sysinfo runs on AArch64 and names the processor family "ARM".
# scripts/setup_aarch64.sh installs what it needs. On an AArch64 machine the
# release tests already ran natively, and this step has nothing to add.
#   test_aarch64.sh [--build-only]
set -euo pipefail
cd "$(dirname "$0")/.."

if [[ $(uname -m) == aarch64 ]]; then
  echo "aarch64: this machine is AArch64; the release tests ran natively"
  exit 0
fi

qemu=(qemu-aarch64-static -cpu max)
suites=(platform base sysinfo mustache corvalane/workload corvalane/document)
targets=(corvalane corvalane_archive pack_assets make_workload_inputs make_dijkstra_graph)
for suite in "${suites[@]}"; do targets+=("$(basename "$suite")_tests"); done

echo "== aarch64 build"
# The build runs the release tree's packer and generators.
CORVALANE_HOST_TOOLS=$PWD/build/release/tools bash scripts/build.sh aarch64 "${targets[@]}"
[[ ${1:-} == --build-only ]] && exit 0

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
status=0
failed() { echo "aarch64: FAILED: $*" >&2; status=1; }
a64=build/aarch64
x86=build/release

echo "== aarch64 archive"
if cmp "$a64/corvalane.vxar" "$x86/corvalane.vxar"; then
  echo "the cross build packs the release tree's archive"
else
  failed "the cross build's archive differs from the release tree's"
fi
"${qemu[@]}" "$a64/tools/make_workload_inputs" "$work/media" &&
  "${qemu[@]}" "$a64/tools/make_dijkstra_graph" "$work/graph/workload/dijkstra-osm.json" &&
  "${qemu[@]}" "$a64/tools/pack_assets" assets "$work/native.vxar" "$work/media" "$work/graph" ||
  failed "the AArch64 generators"
if cmp "$work/native.vxar" "$x86/corvalane.vxar"; then
  echo "the generators built for AArch64 pack the same archive"
else
  failed "the archive packed on AArch64 differs from the release tree's"
fi

echo "== aarch64 tests"
# Each test program runs whole, in its own build folder as under ctest, the
# programs side by side (the workload tests, the longest, in two shards). The
# tests' own child processes (openssl, bzip2, djpeg, ...) are the build
# machine's. Left out under emulation, and run by the release tests:
#   - tests that start the test program again in a fresh process (qemu-user
#     cannot start an AArch64 program without binfmt_misc);
#   - tests that compare with `uname -m` run as a child, which is then the
#     build machine's (the benchmark below checks the saved architecture);
#   - the address-space limit test (qemu-user ignores RLIMIT_AS).
declare -A skipped=(
  [base_tests]="MersenneTwisterTest.*:AssetManagerFirstUseTest.*:ImageTest.AFailedAllocationThrowsAndLeavesTheImageEmpty"
  [platform_tests]="OsInfoTest.MachineArchitectureMatchesUname"
  [document_tests]="LeafNodesTest.CurrentPlatformSaysWhatTheMachineIs"
)
jobs=$(nproc)
runs=()
for suite in "${suites[@]}"; do
  name=$(basename "$suite")_tests
  shards=1
  [[ $name == workload_tests ]] && shards=2
  for ((shard = 0; shard < shards; shard++)); do runs+=("$suite $name $shards $shard"); done
done
logs=()
for run in "${runs[@]}"; do
  read -r suite name shards shard <<<"$run"
  log="$work/$name.$shard.log"
  (
    cd "$a64/tests/$suite"
    export CORVALANE_SOURCE_DIR="$OLDPWD" GTEST_TOTAL_SHARDS=$shards GTEST_SHARD_INDEX=$shard
    export CORVALANE_TEST_EXPECT_ARMV8_CRYPTO=1
    rc=0
    "${qemu[@]}" "./$name" --gtest_brief=1 "--gtest_filter=-${skipped[$name]:-}" >"$log" 2>&1 || rc=$?
    echo "$rc" >"$log.rc"
  ) &
  logs+=("$log")
  while (($(jobs -rp | wc -l) >= jobs)); do wait -n || true; done
done
wait
for log in "${logs[@]}"; do
  name=$(basename "$log" .log)
  if [[ $(cat "$log.rc" 2>/dev/null) == 0 ]]; then
    echo "$name: $(grep -E '^\[  PASSED  \]' "$log" || echo passed)"
  else
    grep -E '^\[  FAILED  \]|Failure' -A8 "$log" | head -n 200
    failed "$name"
  fi
done

echo "== aarch64 benchmark"
# A short run on each side, single-threaded (half the time under emulation,
# and the check is the same); each side's show must accept the other's
# result as genuine (exit status 0).
"${qemu[@]}" "$a64/corvalane" benchmark --size 0 --iterations 1 --single-only --output "$work/a64" \
  >"$work/a64.log" 2>&1 || { cat "$work/a64.log"; failed "the AArch64 benchmark"; }
"$x86/corvalane" benchmark --size 0 --iterations 1 --single-only --output "$work/x86" >"$work/x86.log" 2>&1 ||
  { cat "$work/x86.log"; failed "the x86_64 benchmark"; }
a64_result=$(find "$work/a64" -name '*.cv3' | head -n 1)
x86_result=$(find "$work/x86" -name '*.cv3' | head -n 1)
if [[ -z $a64_result || -z $x86_result ]]; then
  failed "a benchmark saved no result"
else
  grep -q '"aarch64"' "$a64_result" || failed "the AArch64 result does not name aarch64"
  if "$x86/corvalane" show "$a64_result" >"$work/show_a64.txt" 2>&1; then
    echo "the x86_64 program shows the AArch64 result as genuine"
  else
    cat "$work/show_a64.txt"; failed "the x86_64 program does not accept the AArch64 result"
  fi
  # The check is a real one: the same result with its architecture changed
  # is refused (exit status 1).
  sed 's/"aarch64"/"aarch65"/' "$a64_result" >"$work/changed.cv3"
  status_changed=0
  "$x86/corvalane" show "$work/changed.cv3" >/dev/null 2>&1 || status_changed=$?
  [[ $status_changed == 1 ]] || failed "a changed AArch64 result was not refused ($status_changed)"
  if "${qemu[@]}" "$a64/corvalane" show "$x86_result" >"$work/show_x86.txt" 2>&1; then
    echo "the AArch64 program shows the x86_64 result as genuine"
  else
    cat "$work/show_x86.txt"; failed "the AArch64 program does not accept the x86_64 result"
  fi
fi

echo "== aarch64 sysinfo"
if "${qemu[@]}" "$a64/corvalane" sysinfo >"$work/sysinfo.txt" 2>&1; then
  for line in "Platform: Linux AArch64" "Processor ID: ARM"; do
    grep -qx "$line" "$work/sysinfo.txt" || { cat "$work/sysinfo.txt"; failed "sysinfo does not say \"$line\""; }
  done
  echo "sysinfo on AArch64: $(grep -E '^(Platform|Processor ID):' "$work/sysinfo.txt" | paste -sd ';')"
else
  cat "$work/sysinfo.txt"; failed "sysinfo on AArch64"
fi

exit $status
