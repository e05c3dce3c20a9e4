#!/usr/bin/env bash
# The recorder beside its encoder: a 20-second clip (1,400 passes at 70 a second) of each clip
# form made by glasspane-record, against ffmpeg alone encoding the very pictures the recorder
# hands it. A stand-in ffmpeg first writes down the recorder's arguments and keeps every byte the
# recorder writes to its pipe; ffmpeg is then run with those arguments on that capture, read from
# a file. Beside it, as before, the plain encode: ffmpeg making 1,400 frames of its own testsrc2
# picture at the size of the recorder's pictures, with the recorder's output settings (its own
# input and conversion included), which says how dear the recorder's settings are, not how dear
# the recorder is.
#
# Each figure is the best of ROUNDS rounds, the three taking turns. Prints `key value` lines:
#   video_seconds_FORM          the recorder making the clip, elapsed (wall) seconds
#   video_alone_seconds_FORM    ffmpeg alone on the capture, elapsed seconds
#   video_ratio_FORM            the first over the second: 1.00 is the encoder's own pace
#   video_cpu_ratio_FORM        the same for processor time (user + system, the recorder's and
#                               its ffmpeg's against ffmpeg alone's)
#   video_same_output_FORM      1 when ffmpeg alone wrote the very file the recorder did
#   video_plain_seconds_FORM    ffmpeg encoding 1,400 frames of testsrc2, elapsed seconds
#   video_plain_ratio_FORM      video_seconds over video_plain_seconds
# FORM: mp4, webm, mkv, gif, sharing (--for-sharing), mp4_square (--size 1280x960, 4:4:4).
# A report, never a test.
# Usage: bench/video_ratio.sh [BUILD-DIR] [ROUNDS] [FORM...]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/release}
rounds=${2:-3}
shift $(($# < 2 ? $# : 2))
forms=("$@")
[ ${#forms[@]} -gt 0 ] || forms=(mp4 webm mkv gif sharing mp4_square)
record=$build/apps/record/glasspane-record
[ -x "$record" ] || { echo "video_ratio: no $record (build the release preset first)" >&2; exit 2; }
command -v ffmpeg >/dev/null || { echo "video_ratio: no ffmpeg" >&2; exit 2; }
ffmpeg=$(command -v ffmpeg)
passes=1400

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/stand-in"
printf '#!/bin/sh\nprintf "%%s\\n" "$@" > "%s/arguments"\ncat > "%s/capture"\n' "$work" "$work" >"$work/stand-in/ffmpeg"
chmod +x "$work/stand-in/ffmpeg"

# Runs a command and sets `wall` and `cpu` (user + system of it and its children) in seconds.
timed() {
  local TIMEFORMAT='%R %U %S' line
  line=$({ time "$@" >/dev/null 2>"$work/messages"; } 2>&1) || { cat "$work/messages" >&2; exit 1; }
  read -r wall user system <<<"$line"
  cpu=$(awk -v u="$user" -v s="$system" 'BEGIN { print u + s }')
}
least() { awk -v a="$1" -v b="$2" 'BEGIN { print (b == "" || a < b) ? a : b }'; }

# FORM EXTENSION RECORDER-OPTIONS...
measure() {
  local form=$1 extension=$2
  shift 2
  local clip=("$record" --start 12:00:00.00 --frames "$passes" "$@")
  PATH="$work/stand-in:$PATH" "${clip[@]}" -o "$work/probe.$extension" 2>/dev/null
  mapfile -t arguments <"$work/arguments"
  # ffmpeg alone: the same arguments but the file it writes.
  local alone=("${arguments[@]}")
  alone[-1]="file:$work/alone.$extension"
  # The plain encode: the recorder's output settings (everything after its input, but the
  # file) on testsrc2 at the size of the pictures it hands ffmpeg.
  local size= output=() seen=0 a
  for a in "${arguments[@]}"; do
    if [ "$seen" = 1 ]; then output+=("$a"); fi
    [ "$a" = pipe:0 ] && seen=1
    [ "$seen" = size ] && size=$a && seen=0
    [ "$a" = -video_size ] && seen=size
  done
  # Raw RGB says its size in the arguments; timed pictures in their stream.
  [ -n "${size:-}" ] ||
    size=$(ffprobe -v error -select_streams v:0 -show_entries stream=width,height -of csv=s=x:p=0 "$work/capture")
  unset 'output[-1]'
  local plain=("$ffmpeg" -hide_banner -nostdin -loglevel error -y -f lavfi -i "testsrc2=size=$size:rate=70"
    -frames:v "$passes" "${output[@]}" "file:$work/plain.$extension")

  local record_wall= record_cpu= alone_wall= alone_cpu= plain_wall=
  for _ in $(seq "$rounds"); do
    timed "${clip[@]}" -o "$work/out.$extension"
    record_wall=$(least "$wall" "$record_wall"); record_cpu=$(least "$cpu" "$record_cpu")
    timed "$ffmpeg" "${alone[@]}" <"$work/capture"
    alone_wall=$(least "$wall" "$alone_wall"); alone_cpu=$(least "$cpu" "$alone_cpu")
    timed "${plain[@]}"
    plain_wall=$(least "$wall" "$plain_wall")
  done
  local same=0
  cmp -s "$work/out.$extension" "$work/alone.$extension" && same=1
  rm -f "$work"/capture "$work"/*."$extension"
  awk -v f="$form" -v r="$record_wall" -v rc="$record_cpu" -v a="$alone_wall" -v ac="$alone_cpu" \
      -v p="$plain_wall" -v same="$same" 'BEGIN {
    printf "video_seconds_%s %.2f\nvideo_alone_seconds_%s %.2f\nvideo_ratio_%s %.2f\n", f, r, f, a, f, r / a
    printf "video_cpu_ratio_%s %.2f\nvideo_same_output_%s %d\n", f, rc / ac, f, same
    printf "video_plain_seconds_%s %.2f\nvideo_plain_ratio_%s %.2f\n", f, p, f, r / p }'
}

for form in "${forms[@]}"; do
  case $form in
  mp4) measure mp4 mp4 ;;
  webm) measure webm webm ;;
  mkv) measure mkv mkv ;;
  gif) measure gif gif ;;
  sharing) measure sharing mp4 --for-sharing ;;
  mp4_square) measure mp4_square mp4 --size 1280x960 ;;
  *) echo "video_ratio: no clip form $form (mp4, webm, mkv, gif, sharing, mp4_square)" >&2; exit 2 ;;
  esac
done
