#!/usr/bin/env bash
# The scripted playthrough's wall time: a fresh `pondwander --headless` process playing
# tests/whole-game/playthrough.json from the title to its quit key, on the fixed 1/60 s
# clock with seed 1 and an empty data and cloud folder, as the whole-game test runs it
# (with --trace and a log file, without its screenshots). Prints every run and the median.
#
# Target: median under 60 s.
#
#   bench/app/playthrough.sh [path/to/pondwander] [runs]    (from the project root)
set -euo pipefail

exe=${1:-build/pondwander}
runs=${2:-5}
script=tests/whole-game/playthrough.json
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

times=()
for ((i = 1; i <= runs; i++)); do
  start=$(date +%s%N)
  "$exe" --headless --fixed-dt 0.0166667 --seed 1 --frames 20000 --input "$script" --trace \
    --data-dir "$work/$i/data" --cloud-dir "$work/$i/cloud" --log "$work/$i.log" >/dev/null 2>&1 || {
    echo "playthrough: run $i failed:"; tail -20 "$work/$i.log"; exit 1
  }
  end=$(date +%s%N)
  if grep -q '^E: ' "$work/$i.log"; then echo "playthrough: run $i logged an error:"; grep '^E: ' "$work/$i.log"; exit 1; fi
  frames=$(sed -n 's/^I: pondwander: ran \([0-9]*\) frames$/\1/p' "$work/$i.log")
  [[ -n "$frames" && "$frames" -lt 20000 ]] || { echo "playthrough: run $i did not end by its quit key"; exit 1; }
  times+=($(((end - start) / 1000000)))
done

sorted=($(printf '%s\n' "${times[@]}" | sort -n))
median=${sorted[$((runs / 2))]}
printf 'playthrough runs (s):'
for t in "${times[@]}"; do printf ' %d.%02d' $((t / 1000)) $((t % 1000 / 10)); done
printf '\nplaythrough: %d frames, median %d.%02d s, range %d.%02d to %d.%02d s over %d runs (target under 60 s)\n' \
  "$frames" $((median / 1000)) $((median % 1000 / 10)) $((sorted[0] / 1000)) $((sorted[0] % 1000 / 10)) \
  $((sorted[runs - 1] / 1000)) $((sorted[runs - 1] % 1000 / 10)) "$runs"
