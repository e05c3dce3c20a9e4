#!/usr/bin/env bash
# The recorder's video beside ffmpeg alone: a 20-second clip (1,400 passes at 70 a second) made
# by glasspane-record, against ffmpeg encoding 1,400 frames of its own testsrc2 picture at the
# size the recorder hands it, with the recorder's own output settings (read from the recorder
# itself, through a stand-in ffmpeg that writes down its arguments). Prints one line a form:
#   video FORM RECORDER-SECONDS PLAIN-SECONDS RATIO
# A ratio under 1 is the recorder taking less time than the plain encode. A report, never a test.
# Usage: bench/video_ratio.sh [BUILD-DIR] [ROUNDS]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/release}
rounds=${2:-3}
record=$build/apps/record/glasspane-record
[ -x "$record" ] || { echo "video_ratio: no $record (build the release preset first)" >&2; exit 2; }
command -v ffmpeg >/dev/null || { echo "video_ratio: no ffmpeg" >&2; exit 2; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/stand-in"
printf '#!/bin/sh\nprintf "%%s\\n" "$@" > "%s/arguments"\ncat > /dev/null\n' "$work" >"$work/stand-in/ffmpeg"
chmod +x "$work/stand-in/ffmpeg"

now() { date +%s.%N; }
# FORM NAME INPUT-SIZE RECORDER-OPTIONS...: the input size is what the recorder hands ffmpeg.
measure() {
  local form=$1 name=$2 input=$3
  shift 3
  PATH="$work/stand-in:$PATH" "$record" --start 12:00:00.00 --frames 2 "$@" -o "$work/probe.$form" 2>/dev/null
  # The recorder's output settings: everything after its input, but the file.
  mapfile -t arguments <"$work/arguments"
  local output=() seen=0 a
  for a in "${arguments[@]}"; do
    if [ "$seen" = 1 ]; then output+=("$a"); fi
    [ "$a" = pipe:0 ] && seen=1
  done
  unset 'output[-1]'
  local best_record= best_plain= start end
  for _ in $(seq "$rounds"); do
    start=$(now)
    "$record" --start 12:00:00.00 --frames 1400 "$@" -o "$work/out.$form" 2>/dev/null
    end=$(now)
    best_record=$(echo "$start $end $best_record" | awk '{t = $2 - $1; print ($3 == "" || t < $3) ? t : $3}')
    start=$(now)
    ffmpeg -hide_banner -nostdin -loglevel error -y -f lavfi -i "testsrc2=size=$input:rate=70" \
      -frames:v 1400 "${output[@]}" "file:$work/plain.$form"
    end=$(now)
    best_plain=$(echo "$start $end $best_plain" | awk '{t = $2 - $1; print ($3 == "" || t < $3) ? t : $3}')
  done
  awk -v n="$name" -v r="$best_record" -v p="$best_plain" 'BEGIN { printf "video %s %.2f %.2f %.2f\n", n, r, p, r / p }'
}

measure mp4 mp4 320x400
measure webm webm 320x400
measure mp4 mp4-for-sharing 1280x960 --for-sharing
