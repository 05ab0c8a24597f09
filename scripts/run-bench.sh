#!/usr/bin/env bash
# Builds and runs every benchmark.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh" "$root/build/normal"
for b in "$root"/build/normal/bin/*_bench; do
  [ -x "$b" ] && "$b" "$@"
done
