#!/usr/bin/env bash
# Installs what is needed, then builds and runs the whole test suite twice: a normal
# build, and one with AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/install-deps.sh"
jobs="$(nproc 2>/dev/null || echo 4)"
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
"$root/scripts/build.sh" "$root/build/normal"
# The benchmarks are timed in the normal build only.
"$root/scripts/build.sh" "$root/build/sanitize" -DDUVO_SANITIZE=ON -DDUVO_BUILD_BENCH=OFF
status=0
ctest --test-dir "$root/build/normal" -j "$jobs" --output-on-failure || status=1
ctest --test-dir "$root/build/sanitize" -j "$jobs" --output-on-failure || status=1
exit $status
