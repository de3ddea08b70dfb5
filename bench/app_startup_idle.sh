#!/usr/bin/env bash
# Start-up time (process start to the main window's first frame) and idle CPU of the app, on a
# virtual X display. Usage: bash bench/app_startup_idle.sh [runs] [idle-seconds]
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-10}
idle_seconds=${2:-30}
build=build/release
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTOVEL_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" --parallel "${JOBS:-3}" --target tidyvane >/dev/null
app="$build/tovel-app/tidyvane"

display=""
for n in $(seq 90 120); do
  if [ ! -e "/tmp/.X11-unix/X$n" ] && [ ! -e "/tmp/.X$n-lock" ]; then display=":$n"; break; fi
done
Xvfb "$display" -screen 0 1600x1000x24 -nolisten tcp >/dev/null 2>&1 &
xvfb_pid=$!
trap 'kill "$xvfb_pid" 2>/dev/null || true' EXIT
for _ in $(seq 50); do [ -e "/tmp/.X11-unix/X${display#:}" ] && break; sleep 0.1; done
export DISPLAY="$display"
unset WAYLAND_DISPLAY QT_QPA_PLATFORM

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
