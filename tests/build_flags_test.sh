#!/usr/bin/env bash
# Every build type compiles our code with the same optimisation flags: a tree
# configured for Release (whose own flags say -O3) or Debug (-O0) still
# compiles every source at -O2 without contraction, so scores cannot depend
# on how the tree was configured. Configures only; builds nothing: one tree,
# configured again for each build type, whose compile commands are those a
# new tree of that type would have (the compiler checks are not repeated).
#   build_flags_test.sh <source dir>
set -euo pipefail
source_dir=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for type in Release Debug RelWithDebInfo; do
  cmake -S "$source_dir" -B "$work/tree" -G Ninja -DCMAKE_BUILD_TYPE=$type >/dev/null
  python3 - "$work/tree/compile_commands.json" "$source_dir" "$type" <<'PY'
import json, re, sys
commands, source, kind = sys.argv[1], sys.argv[2], sys.argv[3]
checked = 0
for entry in json.load(open(commands)):
    if not entry["file"].startswith(source + "/src/"):
        continue
    flags = entry["command"].split()
    levels = [f for f in flags if re.fullmatch(r"-O[0-9sgz]?", f)]
    if not levels or levels[-1] != "-O2" or "-ffp-contract=off" not in flags:
        sys.exit(f"{kind}: {entry['file']} compiles with {levels} {'' if '-ffp-contract=off' in flags else 'and contraction'}")
    checked += 1
if checked == 0:
    sys.exit(f"{kind}: no sources found")
print(f"{kind}: {checked} sources at -O2 -ffp-contract=off")
PY
done
