#!/usr/bin/env bash
# Cold start of the shipped game: wall time of a fresh `pondwander --headless
# --frames 1` process on an empty data folder, from its start until it has
# stepped the menu's first frame and quit. The quit (the settings and the save
# written, the objects torn down) is inside the figure, so it is an upper bound
# of the time to the first menu frame. Each run is a new process on a new data
# folder (the first start of a fresh install); the file cache is warm, as it is
# after the game was installed. Prints every run and the median.
#
# Target: median under 300 ms.
#
#   bench/app/cold_start.sh [path/to/pondwander] [runs]    (from the project root)
set -euo pipefail

exe=${1:-build/pondwander}
runs=${2:-11}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# One untimed run first, so the executable and the content are in the file cache.
"$exe" --headless --frames 1 --data-dir "$work/warm/data" --cloud-dir "$work/warm/cloud" >/dev/null 2>&1

times=()
for ((i = 1; i <= runs; i++)); do
  start=$(date +%s%N)
  "$exe" --headless --frames 1 --data-dir "$work/$i/data" --cloud-dir "$work/$i/cloud" >"$work/$i.log" 2>&1 || {
    echo "cold_start: run $i failed:"; cat "$work/$i.log"; exit 1
  }
  end=$(date +%s%N)
  grep -q "ran 1 frames" "$work/$i.log" || { echo "cold_start: run $i did not step the first frame"; exit 1; }
  times+=($(((end - start) / 1000)))
done

sorted=($(printf '%s\n' "${times[@]}" | sort -n))
median=${sorted[$((runs / 2))]}
printf 'cold start runs (ms):'
for t in "${times[@]}"; do printf ' %d.%01d' $((t / 1000)) $((t % 1000 / 100)); done
printf '\ncold start: median %d.%01d ms, range %d.%01d to %d.%01d ms over %d runs (target under 300 ms)\n' \
  $((median / 1000)) $((median % 1000 / 100)) $((sorted[0] / 1000)) $((sorted[0] % 1000 / 100)) \
  $((sorted[runs - 1] / 1000)) $((sorted[runs - 1] % 1000 / 100)) "$runs"
