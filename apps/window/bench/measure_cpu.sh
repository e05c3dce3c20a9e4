#!/usr/bin/env bash
# Measures, in one run on one virtual X screen, the processor time of glasspane and of a bare
# SDL loop that presents a same-size streaming texture every refresh, each over the same
# number of seconds, and of glasspane as the screensaver's hack drawing into the root window
# (--root). Also the X server's share while each runs.
# Usage: measure_cpu.sh BUILD-DIR [SECONDS] [WIDTHxHEIGHT]
set -euo pipefail
build=${1:?build folder}
seconds=${2:-20}
size=${3:-1600x1200}
window=$build/apps/window/glasspane
bare=$build/apps/window/glasspane-window-bare-loop
hz=$(getconf CLK_TCK)

cpu_ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }

exec 3< <(Xvfb -displayfd 1 -screen 0 "${size}x24" -nolisten tcp -noreset 2>/dev/null & echo "pid $!")
read -r _ xvfb <&3
read -r display <&3
trap 'kill "$xvfb" 2>/dev/null || true' EXIT
export DISPLAY=:$display

measure() {  # name command...
  local name=$1; shift
  "$@" > /dev/null 2>&1 &
  local pid=$!
  sleep 3  # start-up and the first page build are not the steady state
  local x0 p0 x1 p1
  x0=$(cpu_ticks "$xvfb"); p0=$(cpu_ticks "$pid")
  sleep "$seconds"
  x1=$(cpu_ticks "$xvfb"); p1=$(cpu_ticks "$pid")
  kill -TERM "$pid"; wait "$pid" || true
  awk -v n="$name" -v p=$((p1 - p0)) -v x=$((x1 - x0)) -v hz="$hz" -v s="$seconds" \
    'BEGIN { printf "%-10s %5.1f %% of a core (X server %5.1f %%)\n", n, 100*p/hz/s, 100*x/hz/s }'
}

echo "screen $size, $seconds s each"
measure glasspane "$window"
measure root "$window" --root
measure bare-loop "$bare" $((seconds + 10))
