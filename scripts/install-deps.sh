#!/usr/bin/env bash
# Installs the Debian 12 packages the build and the tests need, when missing.
set -euo pipefail
packages=(cmake ninja-build g++ g++-12 python3 llvm-14 llvm-14-dev llvm-14-tools clang-14 libclang-14-dev
          libclang-rt-14-dev libgtest-dev libbenchmark-dev zlib1g-dev
          libzstd-dev libedit-dev libffi-dev libxml2-dev libcurl4-openssl-dev
          pocl-opencl-icd ocl-icd-opencl-dev opencl-c-headers libmpfr-dev
          libclc-14)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo=""
  [ "$(id -u)" -ne 0 ] && sudo=sudo
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}"
fi
