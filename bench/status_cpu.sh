#!/usr/bin/env bash
# CPU cost of the status page: the app on Status for a while under a virtual display, then the
# same time on Home (the status view kept, hidden), beside htop and btop at a 2 s interval.
# CPU time comes from /proc: the app itself, the status helper with everything it starts, and
# the readers the app runs (ps, top, pmset, ioreg), which the app reaps.
# Usage: bash bench/status_cpu.sh [seconds]      (default 60; BENCH_BUILD names another build folder,
#        BENCH_APP an app already built, which is run as it is)
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/lib.sh
seconds=${1:-60}

need_packages htop btop xdotool xvfb tmux

if [ -n "${BENCH_APP:-}" ]; then
  app=$BENCH_APP  # an app built elsewhere, as it is
else
  build=${BENCH_BUILD:-build/release}
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTOVEL_BUILD_TESTS=OFF >/dev/null
  cmake --build "$build" --parallel 3 --target tidyvane >/dev/null
  app="$build/tovel-app/tidyvane"
fi

start_xvfb
socket=$(mktemp -u /tmp/status-bench-tmux.XXXXXX)
cleanup() {
  [ -n "${app_pid:-}" ] && kill "$app_pid" 2>/dev/null || true
  tmux -S "$socket" kill-server 2>/dev/null || true
  kill "$xvfb_pid" 2>/dev/null || true
  [ -n "${btop_conf:-}" ] && rm -rf "$btop_conf" || true
}
trap cleanup EXIT

hz=$(getconf CLK_TCK)
# Own and reaped children's CPU ticks of one process.
ticks() { awk '{print $14 + $15 + $16 + $17}' "/proc/$1/stat" 2>/dev/null || echo 0; }
children() { cat /proc/"$1"/task/*/children 2>/dev/null | tr ' ' '\n' | grep . || true; }
descendants() { local c; for c in $(children "$1"); do echo "$c"; descendants "$c"; done; }
# The whole tree's ticks: every live process's own and reaped time (a process that ended was
# reaped by its parent, whose count holds it).
tree_ticks() { local sum p; sum=$(ticks "$1"); for p in $(descendants "$1"); do sum=$((sum + $(ticks "$p"))); done; echo "$sum"; }
self_ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }
helper_of() { local p; for p in $(children "$1"); do { tr '\0' ' ' < "/proc/$p/cmdline"; } 2>/dev/null | grep -q -e status-go -e 'watch=1' 2>/dev/null && { echo "$p"; return; }; done; true; }

# htop at a 2 s interval and btop with its default settings (an empty configuration folder, so
# no one's own settings apply; it samples every 2 s), each in a detached terminal of its own.
btop_conf=$(mktemp -d)
tmux -S "$socket" new-session -d -x 160 -y 50 "htop -d 20"
tmux -S "$socket" new-window -d "XDG_CONFIG_HOME=$btop_conf btop"
sleep 2
htop_pid=$(pgrep -n -x htop)
btop_pid=$(pgrep -n -x btop)

TOVEL_GUI_PAGE=status "$app" >/dev/null 2>&1 &
app_pid=$!
sleep 5  # start-up, first samples

# The machine's load average over the last minute, as uptime gives it.
load() { cut -d' ' -f1 /proc/loadavg; }

# Measures one phase: prints "app helper readers total htop btop" in CPU seconds, whether a
# helper or reader was still alive from `quiet_after` seconds on, and the load before and after.
measure() {
  local quiet_after=$1 t0 a0 h0 b0 hp hlast hsum t1 a1 late=0 i p l0
  l0=$(load)
  t0=$(tree_ticks "$app_pid"); a0=$(self_ticks "$app_pid")
  h0=$(awk '{print $14 + $15}' "/proc/$htop_pid/stat"); b0=$(awk '{print $14 + $15}' "/proc/$btop_pid/stat")
  hp=$(helper_of "$app_pid"); hlast=0; hsum=0; hbase=$( [ -n "$hp" ] && tree_ticks "$hp" || echo 0)
  for i in $(seq "$seconds"); do
    sleep 1
    p=$(helper_of "$app_pid")
    if [ "$p" != "$hp" ]; then hsum=$((hsum + hlast)); hp=$p; hlast=0; hbase=$( [ -n "$p" ] && tree_ticks "$p" || echo 0); fi
    [ -n "$p" ] && hlast=$(( $(tree_ticks "$p") - hbase ))
    if [ "$i" -gt "$quiet_after" ]; then
      for p in $(children "$app_pid"); do late=1; echo "  alive at ${i} s: $(cat "/proc/$p/comm" 2>/dev/null) $( { tr '\0' ' ' < "/proc/$p/cmdline"; } 2>/dev/null | cut -c1-60)" >&2; done
    fi
  done
  hsum=$((hsum + hlast))
  t1=$(tree_ticks "$app_pid"); a1=$(self_ticks "$app_pid")
  local h1 b1
  h1=$(awk '{print $14 + $15}' "/proc/$htop_pid/stat"); b1=$(awk '{print $14 + $15}' "/proc/$btop_pid/stat")
  awk -v hz="$hz" -v app=$((a1 - a0)) -v helper="$hsum" -v total=$((t1 - t0)) -v htop=$((h1 - h0)) -v btop=$((b1 - b0)) -v late="$late" \
    -v l0="$l0" -v l1="$(load)" \
    'BEGIN { printf "app %.2f s  helper %.2f s  readers %.2f s  all %.2f s  |  htop %.2f s  btop %.2f s  |  helper or reader alive late: %s  |  load %s to %s\n",
             app / hz, helper / hz, (total - app - helper) / hz, total / hz, htop / hz, btop / hz, late ? "yes" : "no", l0, l1 }'
}

echo "Status page shown, $seconds s:"
measure "$seconds"
# Away to Home: the Home pill of the title bar.
win=$(xdotool search --sync --pid "$app_pid" --onlyvisible | head -n 1)
xdotool mousemove --window "$win" 423 28 click 1
echo "Home page shown (status view hidden), $seconds s:"
measure 4
