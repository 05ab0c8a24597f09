#!/usr/bin/env bash
# Installs what is needed, builds, and runs the sample host on a demo settings file.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh" "$root/build/normal"
work="${DUVO_DEMO_DIR:-$root/build/demo}"
mkdir -p "$work"
exec "$root/build/normal/bin/SampleHost" "$work/settings.zset" "$@"
