#!/usr/bin/env bash
# The title scene's idle cost, measured from outside: the game runs in a window
# under SDL's dummy video driver (software rendering) and this script reads the
# process's CPU time (user + system, from /proc/PID/stat) over ten-second
# windows: in active play, past the 30 s idle profile's threshold, and after an
# input that an input script sends at 47 s. It then reads from the game's log the
# time of the frame at which that input brought the active profile back.
#
# Target: past the 30 s threshold the title uses at most a quarter of one core,
# and the active profile is back in the frame that sees the input.
#
#   bench/EnergySaving/idle_cost.sh [path/to/pondwander]    (from the project root; about 60 s)
set -euo pipefail

exe=${1:-build/pondwander}
input_at=47
work=$(mktemp -d)
pid=
cleanup() {
  if [[ -n $pid ]] && kill -0 "$pid" 2>/dev/null; then kill "$pid"; wait "$pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

cat >"$work/input.json" <<EOF
{ "events": [ { "time": $input_at, "device": "Mouse", "control": "position", "position": [640, 360] } ] }
EOF

SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy} "$exe" --data-dir "$work/data" \
  --cloud-dir "$work/cloud" --input "$work/input.json" --log "$work/run.log" >/dev/null 2>&1 &
pid=$!
start=$(date +%s.%N)
ticks=$(getconf CLK_TCK)

# CPU seconds the game has used so far.
cpu() { awk -v t="$ticks" '{ printf "%.3f", ($14 + $15) / t }' "/proc/$pid/stat"; }
# Arithmetic on decimals: calc EXPRESSION (awk's, so "a < b" prints 1 or 0).
calc() { awk "BEGIN { print ($1) }"; }
# Sleeps until `$1` seconds after the start.
until_second() {
  local left
  left=$(calc "$start + $1 - $(date +%s.%N)")
  [[ $(calc "$left > 0") == 1 ]] && sleep "$left"
  return 0
}
# Share of one core over [from, to] seconds after the start.
window() {
  until_second "$1"
  local a b
  a=$(cpu)
  until_second "$2"
  b=$(cpu)
  calc "($b - $a) / ($2 - $1)"
}

active=$(window 5 15)
idle=$(window 35 45)
after=$(window 49 59)

echo "active play (5-15 s):          $active of one core"
echo "idle past 30 s (35-45 s):      $idle of one core (target <= 0.25)"
echo "after the input (49-59 s):     $after of one core"

# The profile lines: "EnergySaver: frame N (T s), I s idle: profile 'P' (...)".
grep 'EnergySaver: frame' "$work/run.log" | sed 's/^I: /  /'
restore=$(grep "EnergySaver: frame .*profile 'assets/energy/active.json'" "$work/run.log" | tail -n 1)
restored_at=$(sed -E 's/.*frame [0-9]+ \(([0-9.]+) s\).*/\1/' <<<"$restore")
# The script's event reaches the first frame at or after its time; that frame
# must be the one that brings the active profile back, so the gap stays under
# one idle frame (1/15 s), with a little room for a late frame on a busy machine.
late=$(calc "$restored_at - $input_at")
echo "active profile back $late s after the input (one idle frame: 0.067 s)"

ok=1
[[ $(calc "$idle <= 0.25") == 1 ]] || ok=0
[[ $(calc "$late >= 0 && $late < 0.1") == 1 ]] || ok=0
if [[ $ok == 1 ]]; then echo "idle cost: within target"; else echo "idle cost: OVER TARGET"; exit 1; fi
