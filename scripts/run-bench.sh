#!/usr/bin/env bash
# Builds and runs every benchmark: run-bench.sh [--reps=R] [N ...] (default N: 1000 10000 100000).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh" "$root/build/normal"
args=("$@")
sizes=0
for a in "${args[@]}"; do [[ "$a" == --* ]] || sizes=1; done
[ "$sizes" = 1 ] || args+=(1000 10000 100000)
for b in "$root"/build/normal/bin/*_bench; do
  [ -x "$b" ] && "$b" "${args[@]}"
done
