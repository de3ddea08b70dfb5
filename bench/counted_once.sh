#!/usr/bin/env bash
# Times ops::counted_once before and after, in one run: builds bench_counted_once from BASE (a git
# revision, default main) and from the working tree, then runs both on the same lists.
# Usage: bash bench/counted_once.sh [COUNT...]   (default 4000 16000 32000)
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
base="${BASE:-main}"
work="${WORK:-/tmp/tovel-bench-counted-once}"
counts=("${@:-4000 16000 32000}")
read -r -a counts <<<"${counts[*]}"
rm -rf "$work/base-src" && mkdir -p "$work/base-src"
git -C "$here" archive "$base" | tar -x -C "$work/base-src"
# The program is the same for both; only the library under it differs.
cp "$here/bench/bench_counted_once.cpp" "$work/base-src/bench/"
for side in base now; do
  src="$here"
  [[ $side == base ]] && src="$work/base-src"
  cmake -S "$src" -B "$work/build-$side" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTOVEL_BUILD_APP=OFF \
    -DTOVEL_BUILD_TESTS=OFF >/dev/null
  cmake --build "$work/build-$side" --parallel 4 --target bench_counted_once >/dev/null
done
printf '| rows | before s | now s | kept |\n|---|---|---|---|\n'
for n in "${counts[@]}"; do
  row=()
  for side in base now; do
    rm -rf "$work/tree"
    out="$("$work/build-$side/bench/bench_counted_once" "$work/tree" "$n")"
    row+=("$(awk '/^wall_s/ {print $2}' <<<"$out")")
    kept="$(awk '/^kept/ {print $2}' <<<"$out")"
    rows="$(awk '/^rows/ {print $2}' <<<"$out")"
  done
  printf '| %s | %s | %s | %s |\n' "$rows" "${row[0]}" "${row[1]}" "$kept"
done
