#!/usr/bin/env bash
# The five long lists, offscreen with the software renderer, in one run: builds bench_lists_page
# (Release), runs each list once and prints a Markdown table with the load average before and
# after. Usage: bash bench/lists.sh [steps (240)] [step px (48)]
#   BENCH_BUILD=build/x   another build folder (default build/h-speed)
#   LISTS="apps dupes"    a few of the lists only
set -euo pipefail
cd "$(dirname "$0")/.."
build=${BENCH_BUILD:-build/h-speed}
steps=${1:-240}
step=${2:-48}
export CCACHE_BASEDIR=$PWD CCACHE_NOHASHDIR=1
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTOVEL_BUILD_TESTS=OFF \
  -DCMAKE_CXX_COMPILER_LAUNCHER=ccache >/dev/null
cmake --build "$build" --parallel "${JOBS:-3}" --target bench_lists_page >/dev/null

load() { cut -d' ' -f1-3 /proc/loadavg; }
before=$(load)
out=$(mktemp)
trap 'rm -f "$out"' EXIT
for list in ${LISTS:-apps dupes analyze brew status}; do
  echo "== $list" >&2
  QT_QPA_PLATFORM=offscreen "$build/bench/bench_lists_page" "$list" "" "$steps" "$step" | tee -a "$out" >&2 ||
    echo "RESULT list=$list amount=\"failed\"" >>"$out"
done
after=$(load)

# One RESULT line per measure: key=value pairs, the amount quoted.
field() { sed -n "s/.* $1=\\([^ ]*\\).*/\\1/p" <<<"$2"; }
echo
echo "$(date -u '+%d %b %Y %H:%M UTC'), $(nproc) processors, load average $before before, $after after;"
echo "$steps steps of $step px a list. Times in ms; a tick is a scroll step to its frame's swap."
echo
echo "| list | data | first frame | its UI CPU | tick mean | tick p95 | tick max | UI CPU a tick, p95 | frame alone, p95 | ticks with new data: count, longest |"
echo "|---|---|---|---|---|---|---|---|---|---|"
grep '^RESULT' "$out" | while read -r line; do
  amount=$(sed -n 's/.*amount="\([^"]*\)".*/\1/p' <<<"$line")
  echo "| $(field list "$line") | $amount | $(field first_ms "$line") | $(field first_cpu_ms "$line") | $(field tick_mean "$line") |" \
       "$(field tick_p95 "$line") | $(field tick_max "$line") | $(field cpu_p95 "$line") | $(field frame_p95 "$line") |" \
       "$(field updated "$line"), $(field updated_max "$line") |"
done
