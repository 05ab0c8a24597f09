#!/usr/bin/env bash
# run-fuzz.sh [SECONDS] [SEED]: the fuzz, kill and convergence tests with a longer time budget
# per target (default 60 s) and a given seed (default: from the clock), in the
# sanitizer build. A failure prints its seed; run again with it to replay.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
seconds="${1:-60}"
seed="${2:-}"
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh" "$root/build/sanitize" -DDUVO_SANITIZE=ON
export DUVO_FUZZ_SECONDS="$seconds"
[ -n "$seed" ] && export DUVO_FUZZ_SEED="$seed"
status=0
for t in ChangeDataFuzzTests PatchAnswerFuzzTests RecordFileFuzzTests KillPointTests ConvergenceTests; do
  work="$root/build/sanitize/test-work/$t"
  mkdir -p "$work"
  (cd "$work" && "$root/build/sanitize/bin/$t") || status=1
done
exit "$status"
