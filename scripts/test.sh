#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test; then builds again
# under AddressSanitizer and UndefinedBehaviorSanitizer (build-asan/) and runs
# every test once more with leak detection (the heaviest at smaller sizes).
# VX_SKIP_SANITIZERS=1 skips that second run.
set -euo pipefail
cd "$(dirname "$0")/.."
# A fresh tree has no timing of its own: ctest then starts the tests that
# took longest in an earlier run of that build (test/ctest-costs.txt,
# test/ctest-costs-asan.txt) first, so that they do not start last and run
# alone.
seed_costs() {
  mkdir -p "$1/Testing/Temporary"
  [ -e "$1/Testing/Temporary/CTestCostData.txt" ] ||
    cp "$2" "$1/Testing/Temporary/CTestCostData.txt"
}
bash scripts/install-deps.sh
bash scripts/build.sh
seed_costs build test/ctest-costs.txt
ctest --test-dir build --output-on-failure -j "$(nproc)"
if [ "${VX_SKIP_SANITIZERS:-0}" = 1 ]; then
  exit 0
fi
bash scripts/asan-build.sh
seed_costs build-asan test/ctest-costs-asan.txt
# The OpenCL CPU device's own leaks are suppressed, never the project's.
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0
export LSAN_OPTIONS=suppressions=$PWD/test/sanitizers/lsan.supp:print_suppressions=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
ctest --test-dir build-asan --output-on-failure -j "$(nproc)"
