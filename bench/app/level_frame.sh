#!/usr/bin/env bash
# The mean frame of level 01 without drawing: the shipped game headless (a
# headless run draws only for --screenshot, so nothing is drawn) on its fixed
# 1/60 s clock, entered with --start-scene 1 through the menu's rig. A run of
# `short` frames and one of `long` frames are timed as whole processes; their
# difference over the extra frames is the mean frame, free of the start, the
# level load (done within the first 30 frames) and the quit. A pointer move
# every 5 s keeps the energy saver on its active profile (60 fps, physics on
# the fixed step), which past 30 s idle would lower the work of a frame. Each
# pair runs `runs` times on fresh data folders; prints each pair's figure and
# the median.
# The frame includes everything but drawing: input, the scripts, physics,
# navigation, animation, the UI layout and the audio mix of the virtual device.
#
# Target: median under 1 ms.
#
#   bench/app/level_frame.sh [path/to/pondwander] [runs]    (from the project root)
set -euo pipefail

exe=${1:-build/pondwander}
runs=${2:-5}
short=120
long=60120
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

{
  printf '{ "events": ['
  for ((f = 300; f < long; f += 300)); do
    printf '%s{ "frame": %d, "device": "Mouse", "control": "position", "position": [%d, 360] }' \
      "$([[ $f == 300 ]] || echo ,)" "$f" $((600 + f / 300 % 2 * 80))
  done
  printf '] }\n'
} >"$work/input.json"

# Wall time in microseconds of one headless run of `$1` frames of level 01.
timed_run() {
  local dir="$work/$RANDOM$RANDOM" start end
  start=$(date +%s%N)
  "$exe" --headless --start-scene 1 --frames "$1" --input "$work/input.json" --data-dir "$dir/data" --cloud-dir "$dir/cloud" \
    --log "$dir.log" >/dev/null 2>&1 || { echo "level_frame: the run of $1 frames failed" >&2; cat "$dir.log" >&2; exit 1; }
  end=$(date +%s%N)
  grep -q "SceneHandler: loaded 'level01'" "$dir.log" || { echo "level_frame: level 01 did not load" >&2; exit 1; }
  if grep -q "idle: profile 'assets/energy/idle" "$dir.log"; then echo "level_frame: an idle profile applied" >&2; exit 1; fi
  if grep -q "^E: " "$dir.log"; then echo "level_frame: the run logged an error" >&2; grep "^E: " "$dir.log" >&2; exit 1; fi
  echo $(((end - start) / 1000))
}

timed_run "$short" >/dev/null  # warms the file cache
means=()
for ((i = 1; i <= runs; i++)); do
  a=$(timed_run "$short")
  b=$(timed_run "$long")
  means+=($(((b - a) * 1000 / (long - short))))  # nanoseconds per frame
done

sorted=($(printf '%s\n' "${means[@]}" | sort -n))
ms() { awk -v n="$1" 'BEGIN { printf "%.4f", n / 1e6 }'; }
printf 'level 01 mean frame per run (ms):'
for m in "${means[@]}"; do printf ' %s' "$(ms "$m")"; done
printf '\nlevel 01 mean frame without drawing: median %s ms, range %s to %s ms over %d runs of %d frames (target under 1 ms)\n' \
  "$(ms "${sorted[$((runs / 2))]}")" "$(ms "${sorted[0]}")" "$(ms "${sorted[runs - 1]}")" "$runs" $((long - short))
