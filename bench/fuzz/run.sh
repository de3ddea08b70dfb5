#!/usr/bin/env bash
# Builds the fuzz harnesses with clang and runs each for a given time from its seed corpus, at
# low priority and at most JOBS at a time.
#
# Usage: bench/fuzz/run.sh SECONDS [HARNESS...]     (default: every fuzz_*.cpp; JOBS=3)
# FUZZ_CXX names the compiler; by default the newest clang++-N (19 or later) on the PATH.
# Results: build/fuzz/logs/<harness>.log, grown corpora in build/fuzz/corpus/<harness>,
# anything found in bench/fuzz/found/<name>/ beside the seeds, where the tests replay it.
set -euo pipefail
cd "$(dirname "$0")/../.."
seconds=${1:?usage: bench/fuzz/run.sh SECONDS [HARNESS...]}
shift
jobs=${JOBS:-3}
build=build/fuzz
# The bounds of one input, which the replays in the tests keep too.
source bench/fuzz/bounds.env

# clang 14 cannot compile the std::expected of libstdc++ 12, which the core uses; 19 can.
newest_clang() {
  local v
  for v in $(compgen -c clang++- | sed -n 's/^clang++-\([0-9][0-9]*\)$/\1/p' | sort -rnu); do
    if [ "$v" -ge 19 ]; then echo "clang++-$v"; return; fi
  done
}
cxx=${FUZZ_CXX:-$(newest_clang)}
if [ -z "$cxx" ]; then
  echo "run.sh: no clang++-19 or later (apt-get install clang-19 libclang-rt-19-dev), or set FUZZ_CXX" >&2
  exit 1
fi

# Stacks in the logs name functions: the symbolizer beside the compiler, else any on the PATH.
symbolizer=$(dirname "$(readlink -f "$(command -v "$cxx")")")/llvm-symbolizer
[ -x "$symbolizer" ] || symbolizer=$(command -v llvm-symbolizer || true)
if [ -n "$symbolizer" ]; then export ASAN_SYMBOLIZER_PATH=$symbolizer; fi

launcher=()
if command -v ccache >/dev/null; then launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache); fi
cmake -S bench/fuzz -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER="$cxx" "${launcher[@]}" >/dev/null
cmake --build "$build" --parallel "$jobs"

if [ $# -eq 0 ]; then
  set -- $(cd bench/fuzz && ls fuzz_*.cpp | sed 's/\.cpp$//')
fi
mkdir -p "$build/logs"

run_one() {
  local name=$1 seeds=bench/fuzz/seeds/${1#fuzz_} found=bench/fuzz/found/${1#fuzz_}
  mkdir -p "$build/corpus/$name" "$found"
  # -timeout: an input taking longer than this counts as a hang; -rss_limit_mb bounds memory (and
  # one allocation: -malloc_limit_mb follows it).
  # A finding stops the harness with a failure status; it is reported below, not fatal here.
  local rc=0
  nice -n 19 "$build/$name" "$build/corpus/$name" "$seeds" -max_total_time="$seconds" -timeout="$FUZZ_TIMEOUT_SECONDS" \
    -rss_limit_mb="$FUZZ_RSS_LIMIT_MB" -max_len=65536 -print_final_stats=1 -artifact_prefix="$found/" \
    >"$build/logs/$name.log" 2>&1 || rc=$?
  local runs
  runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$build/logs/$name.log" | grep -o '[0-9]*$' || echo '?')
  echo "$name: exit $rc, $runs inputs in ${seconds}s, found: $(ls "$found" | wc -l)"
}

pids=()
for name in "$@"; do
  while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do wait -n || true; done
  run_one "$name" &
  pids+=($!)
done
wait
