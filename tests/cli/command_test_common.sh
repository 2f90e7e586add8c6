# What the tests that run the corvalane executable in the background share,
# sourced after `set -euo pipefail` with the test's own arguments:
#   corvalane  the executable, the test's first argument
#   fail       prints "FAIL: <message>" on standard error and ends the test
#   dir        a scratch folder, removed when the test ends
#   pid        the background process under test: set it while one runs, and
#              empty it once it has been waited for; one still running when
#              the test ends is killed
corvalane=$1
fail() { echo "FAIL: $*" >&2; exit 1; }

dir=$(mktemp -d)
pid=
cleanup() {
  if [[ -n $pid ]]; then kill -9 "$pid" 2>/dev/null || true; fi
  rm -rf "$dir"
}
trap cleanup EXIT
