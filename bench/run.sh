#!/usr/bin/env bash
# Builds the benchmark data (once) and runs our disk scan and duplicate finder beside the
# well-known tools on the same data, warm cache, one run each.
#
# Usage: bench/run.sh [DATA_DIR]      (default /tmp/tovel-bench; REGEN=1 rebuilds the data)
# Needs root or sudo for apt-get: gdu, ncdu, jdupes, fdupes, rmlint and GNU time are installed
# here only; they are not needed by the build or the tests.
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/lib.sh
data=${1:-/tmp/tovel-bench}
tree=$data/tree
dupes=$data/dupes
out=$data/results
mkdir -p "$out"

# --- tools -----------------------------------------------------------------------------
need_packages gdu ncdu jdupes fdupes rmlint time

# --- our programs: Release, no sanitizers -----------------------------------------------
build=build/bench
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTOVEL_BUILD_APP=OFF -DTOVEL_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" --parallel 4 --target bench_disk_scan bench_dupes >/dev/null

# --- data ------------------------------------------------------------------------------
if [ "${REGEN:-0}" = 1 ] || [ ! -d "$tree" ] || [ ! -d "$dupes" ]; then
  python3 bench/make_data.py "$tree" "$dupes"
fi

# Warm cache: every inode of the tree and every byte of the duplicates set read once.
find "$tree" "$dupes" -xdev >/dev/null
find "$dupes" -type f -exec cat {} + >/dev/null

# One timed run: prints "wall_s peak_kib" of the command (GNU time), output to a file.
timed() {
  local name=$1
  shift
  /usr/bin/time -f '%e %M' -o "$out/$name.time" "$@" >"$out/$name.out" 2>"$out/$name.err" || true
  echo "$name $(cat "$out/$name.time" | tail -1)"
}

echo "== machine: $(nproc) processors; $(uname -sr)"
echo "== disk scan of $tree ($(find "$tree" -xdev | wc -l) entries)"
expected=$(find "$tree" -xdev ! -type d ! -type l -printf '%b\n' | awk '{s += $1} END {printf "%.0f", s * 512}')
timed ours "$build/bench/bench_disk_scan" "$tree"
timed gdu gdu --non-interactive --no-progress --no-color --no-cross --summarize "$tree"
timed ncdu ncdu -0 -x -o /dev/null "$tree"
timed du du -sx -B1 "$tree"
ours_bytes=$(awk '/^root_bytes/ {print $2}' "$out/ours.out")
echo "find %b sum x 512: $expected; ours: $ours_bytes; equal: $([ "$expected" = "$ours_bytes" ] && echo yes || echo NO)"
echo "ours (own clock): $(awk '/^wall_s/ {print $2}' "$out/ours.out") s, $(awk '/^entries/ {print $2}' "$out/ours.out") entries"
echo "gdu says:$(tr -s ' ' <"$out/gdu.out" | head -1); du says: $(cut -f1 "$out/du.out") bytes (du counts folders' own blocks; both count hard links once)"

echo "== duplicates in $dupes ($(find "$dupes" -type f | wc -l) files)"
timed ours_dupes "$build/bench/bench_dupes" -o "$out/ours_dupes.groups" "$dupes"
timed jdupes jdupes -r -q "$dupes"
timed fdupes fdupes -r -q "$dupes"
(cd "$out" && timed rmlint rmlint -T df -o fdupes:"$out/rmlint.groups" --no-with-color "$dupes")
cat "$out/ours_dupes.out"

python3 bench/same_groups.py "$out/ours_dupes.groups" "$out/jdupes.out"
