#!/usr/bin/env bash
# Installs the pinned inkjs package (ink compiler and JS runtime) used by the ink
# conformance test, the oracle test and the benchmark. Idempotent and quiet: runs
# `npm ci` only when node_modules is missing or older than the lock file.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
dir="$root/tools/ink-oracle"
if ! command -v npm >/dev/null 2>&1; then
  # Machines of this kind come with node and npm; elsewhere Debian's serve.
  echo "deps/ink.sh: installing nodejs and npm"
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends nodejs npm >/dev/null
fi
stamp="$dir/node_modules/.package-lock.json"
if [ ! -f "$dir/node_modules/inkjs/package.json" ] || [ ! -f "$stamp" ] || [ "$dir/package-lock.json" -nt "$stamp" ]; then
  (cd "$dir" && npm ci --silent --no-audit --no-fund >/dev/null)
fi
