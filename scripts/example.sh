#!/usr/bin/env bash
# Installs what is missing, builds, and compiles the bundled example kernel.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh
./build/tools/vxc examples/vadd.cl
