#!/usr/bin/env bash
# The display beside the floor of showing a picture: bench/shm_floor.c (a new 4:3 picture a tick,
# nearest-neighbour, put through X shared memory 18.2 times a second) against glasspane as the
# screensaver's hack (--root) and in its own full-screen window, one after the other on the same
# virtual X screen, at 1280 x 1024, 1920 x 1080 and 1600 x 1200. Each is measured as the processor
# time of the program and of the X server together over the same seconds, the best of ROUNDS
# rounds, the three taking turns. Prints `key value` lines, for each screen WxH:
#   shm_floor_WxH, shm_hack_WxH, shm_window_WxH   % of a core, the program and the X server
#   shm_floor_server_WxH, ...                      the X server's share of it
#   shm_ratio_WxH                                  the hack over the floor
#   shm_ratio_window_WxH                           the window over the floor
# Under 1 the display costs less than the floor. A report, never a test.
# Usage: bench/shm_ratio.sh [BUILD-DIR] [SECONDS] [ROUNDS] [SIZES...]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/release}
seconds=${2:-10}
rounds=${3:-3}
shift $(($# < 3 ? $# : 3))
sizes=("$@")
[ ${#sizes[@]} -gt 0 ] || sizes=(1280x1024 1920x1080 1600x1200)
glasspane=$build/apps/window/glasspane
[ -x "$glasspane" ] || { echo "shm_ratio: no $glasspane (build the release preset first)" >&2; exit 2; }
command -v Xvfb >/dev/null || { echo "shm_ratio: no Xvfb" >&2; exit 2; }

work=$(mktemp -d)
xvfb=
cleanup() {
  [ -z "$xvfb" ] || kill "$xvfb" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
cc -O2 -o "$work/shm-floor" bench/shm_floor.c -lX11 -lXext

# Nanoseconds on a processor of every thread of a process.
cpu_ns() { cat /proc/"$1"/task/*/schedstat 2>/dev/null | awk '{ s += $1 } END { printf "%.0f", s }'; }

# NAME SIZE COMMAND...: one line "NAME SIZE PROGRAM-NS SERVER-NS" into the figures.
measure() {
  local name=$1 size=$2
  shift 2
  "$@" >/dev/null 2>&1 &
  local pid=$!
  sleep 3  # start-up and the first page build are not the steady state
  local p0 x0 p1 x1
  p0=$(cpu_ns "$pid"); x0=$(cpu_ns "$xvfb")
  sleep "$seconds"
  p1=$(cpu_ns "$pid"); x1=$(cpu_ns "$xvfb")
  kill -TERM "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  echo "$name $size $((p1 - p0)) $((x1 - x0))" >>"$work/figures"
}

for size in "${sizes[@]}"; do
  exec 3< <(Xvfb -displayfd 1 -screen 0 "${size}x24" -nolisten tcp -noreset 2>/dev/null & echo "pid $!")
  read -r _ xvfb <&3
  read -r display <&3
  exec 3<&-
  for _ in $(seq "$rounds"); do
    DISPLAY=:$display measure floor "$size" "$work/shm-floor" 18.2
    DISPLAY=:$display measure hack "$size" env -u XSCREENSAVER_WINDOW "$glasspane" --root
    DISPLAY=:$display measure window "$size" "$glasspane"
  done
  kill "$xvfb" 2>/dev/null || true
  wait "$xvfb" 2>/dev/null || true
  xvfb=
done

# The least total of each program at each size, with the server's share in that round.
awk -v s="$seconds" '
  { total = $3 + $4; k = $1 " " $2
    if (!(k in best) || total < best[k]) { best[k] = total; server[k] = $4 }
    if (!($2 in seen)) { seen[$2] = 1; order[++n] = $2 } }
  END {
    for (i = 1; i <= n; i++) {
      size = order[i]
      split("floor hack window", names, " ")
      for (j = 1; j <= 3; j++) {
        k = names[j] " " size
        printf "shm_%s_%s %.2f\n", names[j], size, 100 * best[k] / (s * 1e9)
        printf "shm_%s_server_%s %.2f\n", names[j], size, 100 * server[k] / (s * 1e9)
      }
      printf "shm_ratio_%s %.2f\n", size, best["hack " size] / best["floor " size]
      printf "shm_ratio_window_%s %.2f\n", size, best["window " size] / best["floor " size]
    }
  }' "$work/figures"
