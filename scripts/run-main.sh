#!/usr/bin/env bash
# Installs what is needed, builds, and runs the sample host: it fills a demo
# settings file with a small project's settings (first run) and lists them.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh" "$root/build/normal"
work="${DUVO_DEMO_DIR:-$root/build/demo}"
mkdir -p "$work"
host="$root/build/normal/bin/SampleHost"
settings="$work/settings.zset"
if [ "$#" -gt 0 ]; then
  exec "$host" "$settings" "$@"
fi
[ -f "$settings" ] || "$host" "$settings" fill
"$host" "$settings" list
"$host" "$settings"
