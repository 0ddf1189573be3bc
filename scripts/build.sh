#!/usr/bin/env bash
# Configures a Release build in ./build (or $BUILD_DIR) and builds the given
# targets, or every target when none is given.
#
#   bash scripts/build.sh                  # plug-ins, renderer, tests, benchmarks
#   bash scripts/build.sh gravelmoor-render Gravelmoor_VST3
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR="${BUILD_DIR:-build}"
GENERATOR=()
if command -v ninja >/dev/null; then GENERATOR=(-G Ninja); fi
if [ ! -f "$BUILD_DIR/CMakeCache.txt" ]; then
    cmake -S . -B "$BUILD_DIR" ${GENERATOR[@]+"${GENERATOR[@]}"} -DCMAKE_BUILD_TYPE=Release
fi
TARGETS=()
for target in "$@"; do TARGETS+=(--target "$target"); done
cmake --build "$BUILD_DIR" --parallel "$(nproc)" ${TARGETS[@]+"${TARGETS[@]}"}
