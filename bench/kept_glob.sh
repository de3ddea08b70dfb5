#!/usr/bin/env bash
# Measures the protected glob's look inside DerivedData before and after, in one run: builds
# bench_kept_glob from BASE (a git revision, default main) and from the working tree, then runs
# both on the same tree.
# Usage: bash bench/kept_glob.sh [PROJECTS]   (1,000 folders a project; default 200)
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
base="${BASE:-main}"
work="${WORK:-/tmp/tovel-bench-kept-glob}"
projects="${1:-200}"
rm -rf "$work/base-src" && mkdir -p "$work/base-src"
git -C "$here" archive "$base" | tar -x -C "$work/base-src"
# The program is the same for both; only the library under it differs.
cp "$here/bench/bench_kept_glob.cpp" "$work/base-src/bench/"
for side in base now; do
  src="$here"
  [[ $side == base ]] && src="$work/base-src"
  cmake -S "$src" -B "$work/build-$side" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTOVEL_BUILD_APP=OFF \
    -DTOVEL_BUILD_TESTS=OFF >/dev/null
  cmake --build "$work/build-$side" --parallel 3 --target bench_kept_glob >/dev/null
done
printf '| side | folders | wall s | peak memory KiB before the look | after |\n|---|---|---|---|---|\n'
for side in base now; do
  out="$("$work/build-$side/bench/bench_kept_glob" "$work/tree" "$projects")"
  get() { awk -v k="$1" '$1 == k {print $2}' <<<"$out"; }
  printf '| %s | %s | %s | %s | %s |\n' "$side" "$(get folders)" "$(get wall_s)" "$(get peak_rss_before_kib)" \
    "$(get peak_rss_kib)"
done
