#!/usr/bin/env bash
# Configures and builds into build/ (ccache when present).
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=${JOBS:-$(nproc 2>/dev/null || echo 2)}
mkdir -p build
cmake -S . -B build -DCMAKE_BUILD_TYPE=${BUILD_TYPE:-RelWithDebInfo} >build/cmake.log 2>&1 || {
  mkdir -p build; cmake -S . -B build -DCMAKE_BUILD_TYPE=${BUILD_TYPE:-RelWithDebInfo}; }
cmake --build build -j"$jobs"
