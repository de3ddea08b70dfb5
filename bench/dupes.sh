#!/usr/bin/env bash
# The duplicate finder beside jdupes on the 400-path duplicates set, and on sets of 50, 100 and
# 200 files of one size (1 MiB) that agree in their first and last 16 KiB and differ only in the
# middle. Warm cache, RUNS runs of each command in turn; prints each run's wall seconds and peak
# memory (GNU time) and compares the groups.
#
# Usage: bench/dupes.sh [DATA_DIR] [RUNS]      (default /tmp/tovel-bench, 5; REGEN=1 rebuilds the data)
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/lib.sh
data=${1:-/tmp/tovel-bench}
runs=${2:-5}
out=$data/results
mkdir -p "$out"
need_packages jdupes time

build=${BENCH_BUILD:-build/bench}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTOVEL_BUILD_APP=OFF -DTOVEL_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" --parallel 4 --target bench_dupes >/dev/null
ours=$build/bench/bench_dupes

if [ "${REGEN:-0}" = 1 ] || [ ! -d "$data/dupes" ]; then python3 bench/make_data.py --dupes "$data/dupes"; fi
for n in 50 100 200; do
  if [ "${REGEN:-0}" = 1 ] || [ ! -d "$data/look$n" ]; then python3 bench/make_data.py --look-alikes "$data/look$n" "$n"; fi
done
find "$data/dupes" "$data"/look* -type f -exec cat {} + >/dev/null

# Median of the numbers on standard input.
median() { sort -g | awk '{v[NR] = $1} END {print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2}'; }

# Runs the named commands in turn RUNS times; prints the median wall seconds and peak KiB of each.
side_by_side() {
  local i name
  for name in "$@"; do : >"$out/$name.times"; done
  for i in $(seq "$runs"); do
    for name in "$@"; do
      /usr/bin/time -f '%e %M' -a -o "$out/$name.times" "${cmd[$name]}" ${args[$name]} >"$out/$name.out" 2>/dev/null || true
    done
  done
  for name in "$@"; do
    echo "$name: wall median $(cut -d' ' -f1 "$out/$name.times" | median) s, peak median $(cut -d' ' -f2 "$out/$name.times" | median) KiB"
  done
}

echo "== machine: $(nproc) processors, load average $(cut -d' ' -f1-3 /proc/loadavg); $(uname -sr)"
declare -A cmd args
cmd[ours]=$ours; args[ours]="-o $out/ours_dupes.groups $data/dupes"
cmd[jdupes]=jdupes; args[jdupes]="-r -q $data/dupes"
echo "== duplicates set ($(find "$data/dupes" -type f | wc -l) paths, $(du -sh "$data/dupes" | cut -f1))"
side_by_side ours jdupes
mv "$out/jdupes.out" "$out/jdupes.groups"
python3 bench/same_groups.py "$out/ours_dupes.groups" "$out/jdupes.groups"

for n in 50 100 200; do
  echo "== $n look-alikes of 1 MiB"
  cmd[ours$n]=$ours; args[ours$n]="$data/look$n"
  cmd[jdupes$n]=jdupes; args[jdupes$n]="-r -q $data/look$n"
  side_by_side "ours$n" "jdupes$n"
  echo "groups found: ours $(awk '/^groups/ {print $2}' "$out/ours$n.out"), jdupes $(grep -c . "$out/jdupes$n.out" || true) paths"
done
