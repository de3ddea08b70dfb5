#!/usr/bin/env bash
# What the page pattern costs, on a virtual X display with a Release build:
#   - the app's CPU share over a while on the clean hero (idle after its scan), on Home and on a
#     page that shows only its title;
#   - the UI-thread time of one check-box click in the clean review with one large group open;
#   - the stand-in tool's clean preview over a home with many cache folders.
# Usage: bash bench/page_pattern.sh [idle-seconds] [review-rows] [cache-items] [title-only-page]
# BENCH_BUILD names another configured build folder to measure instead (build/asan: an upper bound).
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/lib.sh
idle_seconds=${1:-20}
review_rows=${2:-1000}
cache_items=${3:-350}
title_page=${4:-settings}
build=${BENCH_BUILD:-build/release}
[ "$build" != build/release ] ||
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTOVEL_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" --parallel "${JOBS:-3}" --target tidyvane bench_review_click >/dev/null
app="$build/tovel-app/tidyvane"
work=$(mktemp -d)

start_xvfb
app_pid=""
cleanup() {
  [ -z "$app_pid" ] || kill "$app_pid" 2>/dev/null || true
  kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# A home with cache folders for the stand-in's preview: each with a file of its own size and a
# small subfolder.
home="$work/home"
mkdir -p "$home/Library/Caches" "$home/Library/Logs" "$home/.cache"
for i in $(seq 1 "$cache_items"); do
  d="$home/Library/Caches/com.example.app$i"
  mkdir -p "$d/sub"
  head -c $((i * 997)) /dev/zero >"$d/blob"
  printf 'x' >"$d/sub/small"
done

# The stand-in's clean preview, three runs.
for run in 1 2 3; do
  start=$(date +%s%N)
  HOME="$home" vendor/tovel/tov clean --dry-run >"$work/preview.txt"
  end=$(date +%s%N)
  echo "clean preview over $cache_items cache items, run $run: $(( (end - start) / 1000000 )) ms" \
    "($(grep -c '✓' "$work/preview.txt") items listed)"
done

# CPU share of the app on one page: the first frame, a settling time, then the ticks it uses.
cpu_on_page() {
  local page=$1 settle=$2 out="$work/out.txt"
  HOME="$home" TOVEL_GUI_CLI_ROOT="$PWD/vendor/tovel" TOVEL_GUI_PAGE="$page" TIDYVANE_BENCH_FIRST_FRAME=1 \
    "$app" >"$out" 2>/dev/null &
  app_pid=$!
  for _ in $(seq 100); do grep -q first-frame "$out" && break; sleep 0.1; done
  sleep "$settle"
  local before after hz
  before=$(awk '{print $14 + $15}' "/proc/$app_pid/stat")
  sleep "$idle_seconds"
  after=$(awk '{print $14 + $15}' "/proc/$app_pid/stat")
  hz=$(getconf CLK_TCK)
  echo "CPU on $page over ${idle_seconds} s: $((after - before)) ticks at ${hz}/s" \
    "($(awk -v t=$((after - before)) -v hz="$hz" -v s="$idle_seconds" 'BEGIN {printf "%.2f", 100 * t / hz / s}') % of one core)"
  kill "$app_pid" 2>/dev/null || true
  wait "$app_pid" 2>/dev/null || true
  app_pid=""
}
# The clean page scans the home by itself on its first visit; the hero then idles in Found.
cpu_on_page clean 8
cpu_on_page home 3
cpu_on_page "$title_page" 3

"$build/bench/bench_review_click" "$review_rows" 21
