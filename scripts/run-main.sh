#!/usr/bin/env bash
# Installs what is needed, builds, and runs the collaboration demo: the sample host
# starts the local cloud service, makes two copies of one project, edits both, and
# brings them back in step through the cloud. `run-main.sh FOLDER` keeps the two
# copies and the service's state in FOLDER (which must not hold an earlier run).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/install-deps.sh"
# The build's own lines show only when it fails; the demo's output is what counts here.
log="$(mktemp "${TMPDIR:-/tmp}/duvo-build.XXXXXX")"
echo "building $root/build/normal ..."
if ! "$root/scripts/build.sh" "$root/build/normal" >"$log" 2>&1; then
  cat "$log"
  exit 1
fi
rm -f "$log"
if [ "$#" -gt 0 ]; then
  work="$1"
  mkdir -p "$work"
else
  work="$(mktemp -d "${TMPDIR:-/tmp}/duvo-demo.XXXXXX")"
fi
echo "demo folder: $work"
exec "$root/build/normal/bin/SampleHost" "$work" demo
