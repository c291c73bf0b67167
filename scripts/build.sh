#!/usr/bin/env bash
# Configures and builds into build/ (ccache when present). BUILD_TYPE picks the build type
# (Release, RelWithDebInfo, ...); without it a configured build/ keeps its own, and a new one
# is RelWithDebInfo.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=${JOBS:-$(nproc 2>/dev/null || echo 2)}
mkdir -p build
type=${BUILD_TYPE:-}
if [ -z "$type" ]; then
  type=$(sed -n 's/^CMAKE_BUILD_TYPE:[A-Z]*=//p' build/CMakeCache.txt 2>/dev/null || true)
  type=${type:-RelWithDebInfo}
fi
cmake -S . -B build -DCMAKE_BUILD_TYPE="$type" >build/cmake.log 2>&1 || {
  mkdir -p build; cmake -S . -B build -DCMAKE_BUILD_TYPE="$type"; }
cmake --build build -j"$jobs"
