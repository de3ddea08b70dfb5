#!/usr/bin/env bash
# The purge page with 5,000 artifacts, offscreen: the first frame with the list and the frame
# times while a move to the Trash runs. Usage: bash bench/purge_page.sh [artifacts] [pause]
set -euo pipefail
cd "$(dirname "$0")/.."
build=build/release
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTOVEL_BUILD_TESTS=OFF -DCMAKE_CXX_COMPILER_LAUNCHER=ccache >/dev/null
cmake --build "$build" --parallel "${JOBS:-3}" --target bench_purge_page >/dev/null
QT_QPA_PLATFORM=offscreen "$build/bench/bench_purge_page" "${1:-5000}" "${2:-0.002}"
