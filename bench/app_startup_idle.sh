#!/usr/bin/env bash
# Start-up time (process start to the main window's first frame) and idle CPU of the app, on a
# virtual X display. Usage: bash bench/app_startup_idle.sh [runs] [idle-seconds]
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/lib.sh
runs=${1:-10}
idle_seconds=${2:-30}
build=build/release
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTOVEL_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" --parallel "${JOBS:-3}" --target tidyvane >/dev/null
app="$build/tovel-app/tidyvane"

start_xvfb
trap 'kill "$xvfb_pid" 2>/dev/null || true' EXIT

now_ms() { date +%s%3N; }

# Warm the file cache once, then measure.
TIDYVANE_BENCH_FIRST_FRAME=quit "$app" >/dev/null 2>&1 || true
times=()
for _ in $(seq "$runs"); do
  start=$(now_ms)
  frame=$(TIDYVANE_BENCH_FIRST_FRAME=quit "$app" 2>/dev/null | awk '/^first-frame/ {print $2; exit}')
  times+=($((frame - start)))
done
sorted=($(printf '%s\n' "${times[@]}" | sort -n))
echo "start to first frame (ms), $runs runs: ${times[*]}"
echo "median ${sorted[$((runs / 2))]} ms, min ${sorted[0]} ms, max ${sorted[$((runs - 1))]} ms"

# Idle: the app on its first page with nothing running but the menu-bar item (on, as the default
# preferences of a fresh home folder have it) and its sampler.
out=$(mktemp)
idle_home=$(mktemp -d)
HOME="$idle_home" TIDYVANE_BENCH_FIRST_FRAME=1 "$app" >"$out" 2>/dev/null &
app_pid=$!
trap 'kill "$app_pid" 2>/dev/null || true; kill "$xvfb_pid" 2>/dev/null || true; rm -rf "$out" "$idle_home"' EXIT
for _ in $(seq 100); do grep -q first-frame "$out" && break; sleep 0.1; done
sleep 3  # let the version check finish
# The app's own time and that of its children it has waited for (the sampler's commands).
ticks() { awk '{print $14 + $15 + $16 + $17}' "/proc/$app_pid/stat"; }
before=$(ticks)
sleep "$idle_seconds"
after=$(ticks)
hz=$(getconf CLK_TCK)
echo "idle CPU over ${idle_seconds} s: $((after - before)) ticks at ${hz}/s" \
  "($(awk -v t=$((after - before)) -v hz="$hz" -v s="$idle_seconds" 'BEGIN {printf "%.2f", 100 * t / hz / s}') %)"

# The home page: frames and CPU while it animates (the mouse moving), once its 10 s pause has
# begun, and with the window inactive. xdotool moves the pointer and takes the focus away.
command -v xdotool >/dev/null || apt-get install -y -qq xdotool >/dev/null
kill "$app_pid" 2>/dev/null || true
wait "$app_pid" 2>/dev/null || true
frames_out=$(mktemp)
HOME="$idle_home" TOVEL_GUI_PAGE=home TIDYVANE_BENCH_FRAMES=1 TIDYVANE_BENCH_FIRST_FRAME=1 "$app" >"$frames_out" 2>/dev/null &
app_pid=$!
trap 'kill "$app_pid" 2>/dev/null || true; kill "$xvfb_pid" 2>/dev/null || true; rm -rf "$out" "$idle_home" "$frames_out"' EXIT
for _ in $(seq 100); do grep -q first-frame "$frames_out" && break; sleep 0.1; done
sleep 3
win=$(xdotool search --pid "$app_pid" --onlyvisible | head -1)
xdotool windowfocus --sync "$win" 2>/dev/null || true
frames() { grep -c '^frame' "$frames_out" || true; }
ui_ticks() { awk '{print $14 + $15}' "/proc/$app_pid/task/$app_pid/stat"; }
measure() {  # label seconds [move]: frames, frames per second, UI-thread ms per frame, CPU %
  local f0 u0 t0 f1 u1 t1
  f0=$(frames); u0=$(ui_ticks); t0=$(ticks)
  for i in $(seq "$2"); do
    [ "${3:-}" = move ] && xdotool mousemove --window "$win" $((500 + 10 * (i % 2))) 400
    sleep 1
  done
  f1=$(frames); u1=$(ui_ticks); t1=$(ticks)
  awk -v l="$1" -v s="$2" -v f=$((f1 - f0)) -v u=$((u1 - u0)) -v t=$((t1 - t0)) -v hz="$hz" 'BEGIN {
    printf "%s over %d s: %d frames (%.1f per s), UI thread %.1f ms per frame, CPU %.1f %% of one core\n",
      l, s, f, f / s, f ? 1000 * u / hz / f : 0, 100 * t / hz / s }'
}
measure "home animating" 10 move
sleep 12  # the mouse is still: the pause begins 10 s after the last move
measure "home paused" 20
xdotool mousemove --window "$win" 520 420
sleep 1
xdotool windowfocus --sync "$(xdotool search --maxdepth 0 --name '' | head -1)" 2>/dev/null ||
  xdotool windowminimize "$win" 2>/dev/null || true
sleep 1
measure "home inactive" 20
