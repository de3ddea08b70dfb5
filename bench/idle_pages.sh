#!/usr/bin/env bash
# Idle CPU of every page beside the floor, in one run, on a virtual X display with a Release
# build and Qt Quick's software renderer. The floor (bench_idle_floor) is a bare Qt Quick window
# moving a 220 px square one pixel a frame at 30 frames a second; it is measured first and again
# last. Each page is opened directly (TOVEL_GUI_PAGE) with a fresh home folder; after its first
# frame and SETTLE seconds the app's own CPU time (user + system, from /proc) and its frames are
# counted over SECONDS. Prints a Markdown table.
# Usage: bash bench/idle_pages.sh [seconds (20)] [settle (12)] [page...]
# BENCH_BUILD names another build folder than build/release.
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/lib.sh
seconds=${1:-20}
settle=${2:-12}
shift $(($# > 2 ? 2 : $#))
pages=("$@")
[ ${#pages[@]} -gt 0 ] || pages=(home settings apps purge services status analyze doctor network optimize
  clean ai-tools developer leftovers homebrew duplicates)
build=${BENCH_BUILD:-build/release}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTOVEL_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" --parallel "${JOBS:-3}" --target tidyvane bench_idle_floor >/dev/null
app="$build/tovel-app/tidyvane"
floor="$build/bench/bench_idle_floor"
work=$(mktemp -d)
hz=$(getconf CLK_TCK)

start_xvfb
pid=""
cleanup() {
  [ -z "$pid" ] || kill "$pid" 2>/dev/null || true
  kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# Runs a command until its first frame, waits, and prints "ticks frames" over the window.
measure() {
  local out="$work/out.txt" t0 t1 f0 f1
  "$@" >"$out" 2>/dev/null &
  pid=$!
  for _ in $(seq 200); do grep -q first-frame "$out" && break; sleep 0.1; done
  sleep "$settle"
  t0=$(awk '{print $14 + $15}' "/proc/$pid/stat"); f0=$(grep -c '^frame' "$out" || true)
  sleep "$seconds"
  t1=$(awk '{print $14 + $15}' "/proc/$pid/stat"); f1=$(grep -c '^frame' "$out" || true)
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  pid=""
  echo "$((t1 - t0)) $((f1 - f0))"
}
rate() { awk -v f="$1" -v s="$seconds" 'BEGIN {printf "%.1f", f / s}'; }
share() { awk -v t="$1" -v hz="$hz" -v s="$seconds" 'BEGIN {printf "%.1f", 100 * t / hz / s}'; }

echo "load before: $(cut -d' ' -f1-3 /proc/loadavg)"
read -r floor_first floor_first_frames < <(measure env TIDYVANE_BENCH_FRAMES=1 "$floor")
rows=()
for page in "${pages[@]}"; do
  home="$work/home-$page"
  mkdir -p "$home"
  read -r ticks frames < <(measure env HOME="$home" TOVEL_GUI_CLI_ROOT="$PWD/vendor/tovel" TOVEL_GUI_PAGE="$page" \
    TIDYVANE_BENCH_FIRST_FRAME=1 TIDYVANE_BENCH_FRAMES=1 "$app")
  rows+=("$page $ticks $frames")
done
read -r floor_last floor_last_frames < <(measure env TIDYVANE_BENCH_FRAMES=1 "$floor")
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)"
floor_ticks=$(( (floor_first + floor_last + 1) / 2 ))

echo
echo "| page | CPU ticks in ${seconds} s | CPU % of one core | frames a second | times the floor |"
echo "|---|---|---|---|---|"
echo "| floor, first | $floor_first | $(share "$floor_first") % | $(rate "$floor_first_frames") | |"
for row in "${rows[@]}"; do
  read -r page ticks frames <<<"$row"
  echo "| $page | $ticks | $(share "$ticks") % | $(rate "$frames") |" \
    "$(awk -v t="$ticks" -v f="$floor_ticks" 'BEGIN {printf "%.2f", f ? t / f : 0}') |"
done
echo "| floor, last | $floor_last | $(share "$floor_last") % | $(rate "$floor_last_frames") | |"
