#!/usr/bin/env bash
# Configures and builds into build-asan/ with GCC 12 under AddressSanitizer
# and UndefinedBehaviorSanitizer (optimised lightly, line tables only, so
# that the build stays short), with the heaviest tests at smaller sizes. Its
# tools start clang-14 rather than run its front end in a child, which keeps
# clang's own code out of the sanitizers.
set -euo pipefail
cd "$(dirname "$0")/.."
flags="-O1 -g1 -fno-omit-frame-pointer -fsanitize=address,undefined -fno-sanitize-recover=undefined"
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=None \
  -DCMAKE_C_COMPILER=gcc-12 -DCMAKE_CXX_COMPILER=g++-12 \
  -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" \
  -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" \
  -DCMAKE_SHARED_LINKER_FLAGS="-fsanitize=address,undefined" \
  -DVX_DIFF_TIMEOUT=480 -DVX_CLANG_IN_CHILD=OFF -DVX_SMALL_TESTS=ON -DVX_UNIT_TEST_FLAGS=-O0 >/dev/null
cmake --build build-asan "$@"
