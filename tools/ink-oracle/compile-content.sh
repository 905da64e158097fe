#!/usr/bin/env bash
# Recompiles the demo game's ink stories (content/stories/*.ink -> *.json) with the
# pinned inkjs compiler. Run after editing a story; the compiled files are committed.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
bash "$root/scripts/deps/ink.sh"
args=()
for ink in "$root"/content/stories/*.ink; do
  args+=("$ink" "${ink%.ink}.json")
done
node "$root/tools/ink-oracle/compile.js" "${args[@]}"
