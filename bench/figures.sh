#!/usr/bin/env bash
# The speed figures beside the plain forms they are held against, measured in one run: the
# plain-C forms of the per-frame work (bench/plain_floor.c, built -O3 for this processor), the
# benchmarks, and the recorder's frames a second for raw, mp4 and mkv output. Each figure is the
# best of ROUNDS rounds, the plain forms and the benchmarks taking turns; the 20-second clips
# beside ffmpeg alone (bench/video_ratio.sh) the best of VIDEO-ROUNDS. A report, never a test.
# With --write first, the tables also take the place of the figures in docs/performance.md (between
# its two "figures.sh" marks), so the figures have one home and are never copied by hand.
# Usage: bench/figures.sh [--write] [BUILD-DIR] [ROUNDS] [VIDEO-ROUNDS]
set -euo pipefail
cd "$(dirname "$0")/.."
write=0
if [ "${1:-}" = --write ]; then
  write=1
  shift
fi
build=${1:-build/release}
rounds=${2:-5}
video_rounds=${3:-2}
bench=$build/bench/glasspane-bench
record=$build/apps/record/glasspane-record
for program in "$bench" "$record"; do
  [ -x "$program" ] || { echo "figures: no $program (build the release preset first)" >&2; exit 2; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cc -O3 -march=native -o "$work/plain-floor" bench/plain_floor.c

for _ in $(seq "$rounds"); do
  "$work/plain-floor" 2000
  "$bench" --benchmark_filter='^BM_(Pass|PassPlain|ScanOut|ScanOutThroughLook|BuildPage)$' \
      --benchmark_repetitions=3 --benchmark_format=csv 2>/dev/null |
    awk -F, '$1 ~ /^"BM_[A-Za-z]*"$/ {
      scale = $5 == "ms" ? 1e6 : $5 == "us" ? 1e3 : 1
      gsub(/"/, "", $1); print $1 "_ns", $3 * scale }'
  # The sharp scaler at 1280 x 960: the blend look to RGB (the recorder's --for-sharing) and the
  # lines look to 32-bit pixels (the window at 1280 x 1024).
  "$bench" --benchmark_filter='^BM_ScaleSharp/look:1/w:1280/h:960$|^BM_ScaleSharpToArgb32/look:0/w:1280/h:960$' \
      --benchmark_repetitions=3 --benchmark_format=csv 2>/dev/null |
    awk -F, '$1 ~ /^"BM_ScaleSharp[A-Za-z0-9]*\/look:[01]\/w:1280\/h:960"$/ {
      scale = $5 == "ms" ? 1e6 : $5 == "us" ? 1e3 : 1
      gsub(/"/, "", $1); sub(/\/look:/, "_", $1); sub(/\/.*/, "", $1); print $1 "_ns", $3 * scale }'
  for output in raw mp4 mkv; do
    target=$work/out.$output
    [ "$output" = raw ] && target=-
    frames=$([ "$output" = raw ] && echo 5000 || echo 350)
    "$record" --start 12:00:00.00 --frames "$frames" -o "$target" 2>&1 >/dev/null |
      awk -v o="$output" '/frames a second/ {print "record_" o "_fps", -$(NF-3)}'
    rm -f "$work/out.$output"
  done
done >"$work/figures"

report() {
# Best of each: the least time, the most frames a second (kept negated above).
best() { awk -v k="$1" '$1 == k { if (!n++ || $2 < b) b = $2 } END { print (b < 0 ? -b : b) }' "$work/figures"; }
gather=$(best gather3_ns); present=$(best present_ns); scanout=$(best scanout_ns)
pass=$(best BM_Pass_ns); plain=$(best BM_PassPlain_ns); scan=$(best BM_ScanOut_ns)
look=$(best BM_ScanOutThroughLook_ns); page=$(best BM_BuildPage_ns)
raw=$(best record_raw_fps); mp4=$(best record_mp4_fps); mkv=$(best record_mkv_fps)
awk -v g="$gather" -v p="$present" -v s="$scanout" -v pass="$pass" -v plain="$plain" -v scan="$scan" \
    -v look="$look" -v page="$page" -v raw="$raw" -v mp4="$mp4" -v mkv="$mkv" 'BEGIN {
  gp = g + p; gps = g + p + s
  printf "plain forms: gather3 %.0f ns, present %.0f ns, scanout %.0f ns\n\n", g, p, s
  printf "| figure | measured | plain form | ratio |\n|---|---|---|---|\n"
  printf "| BM_Pass (one pass) | %.1f us | gather3 + present %.1f us | %.2f |\n", pass / 1e3, gp / 1e3, pass / gp
  printf "| BM_PassPlain (the three channels and presentFrame) | %.1f us | gather3 + present %.1f us | %.2f |\n", plain / 1e3, gp / 1e3, plain / gp
  printf "| BM_ScanOut (to RGBA) | %.1f us | scanout %.1f us | %.2f |\n", scan / 1e3, s / 1e3, scan / s
  printf "| BM_ScanOutThroughLook (index picture, look, ARGB) | %.1f us | scanout %.1f us | %.2f |\n", look / 1e3, s / 1e3, look / s
  printf "| BM_BuildPage (once a page) | %.2f ms | | |\n", page / 1e6
  printf "| recorder, raw | %.0f frames/s (%.1f us a frame) | gather3 + present + scanout %.1f us | %.2f |\n", raw, 1e6 / raw, gps / 1e3, (1e9 / raw) / gps
  printf "| recorder, mp4 | %.0f frames/s | | |\n", mp4
  printf "| recorder, mkv | %.0f frames/s | | |\n", mkv
}'
sharing=$(best BM_ScaleSharp_1_ns); window=$(best BM_ScaleSharpToArgb32_0_ns)
awk -v sharing="$sharing" -v window="$window" 'BEGIN {
  printf "| BM_ScaleSharp (the blend look to 1280 x 960 RGB, --for-sharing) | %.0f us | | |\n", sharing / 1e3
  printf "| BM_ScaleSharpToArgb32 (the lines look to 1280 x 960, the window) | %.0f us | | |\n", window / 1e3
}'
# A clip takes its playing time's passes; its plain form is ffmpeg alone encoding the very pictures
# the recorder hands it, and beside that the plain encode: as many frames of ffmpeg's own test
# picture, at the size and with the settings the recorder gives it.
bench/video_ratio.sh "$build" "$video_rounds" | awk '
  { v[$1] = $2; if ($1 ~ /^video_ratio_/) forms[++n] = substr($1, 13) }
  END { for (i = 1; i <= n; i++) { f = forms[i]
    printf "| recorder, a 20-second %s clip (1,400 passes) | %.2f s | ffmpeg alone on the pictures the recorder hands it: %.2f s | %.2f |\n", f, v["video_seconds_" f], v["video_alone_seconds_" f], v["video_ratio_" f]
    printf "| the same, beside a plain encode | %.2f s | ffmpeg alone, 1,400 frames of testsrc2: %.2f s | %.2f |\n", v["video_seconds_" f], v["video_plain_seconds_" f], v["video_plain_ratio_" f] } }'
echo
echo "Each ratio is the figure's time over its plain form's: under 1 the figure takes less time."

# The display's cost all night: the window and the screensaver's hack beside the bare loop that
# presents every refresh, at 1280 × 1024 on a virtual X screen (apps/window/bench/measure_cpu.sh);
# the ratio reads as the share of the bare loop's processor time, lower is better.
if command -v Xvfb > /dev/null && [ -x "$build/apps/window/glasspane" ]; then
  apps/window/bench/measure_cpu.sh "$build" 20 1280x1024 | awk '
    $3 == "%" { cpu[$1] = $2 }
    END {
      printf "\n| display, idle at 1280 x 1024 | processor | plain form | ratio |\n|---|---|---|---|\n"
      printf "| window | %.1f %% of a core | bare present loop %.1f %% | %.3f |\n", cpu["glasspane"], cpu["bare-loop"], cpu["glasspane"] / cpu["bare-loop"]
      printf "| screensaver hack (--root) | %.1f %% of a core | bare present loop %.1f %% | %.3f |\n", cpu["root"], cpu["bare-loop"], cpu["root"] / cpu["bare-loop"]
    }'
fi

# GLASS.COM on the machine it was made for, as DOSBox plays it at a fixed 60,000 cycles; its plain
# form is the mode's own 70 refreshes a second (the dos test that measures it).
if command -v dosbox > /dev/null && [ -f "$build/apps/dos/GLASSFPS.COM" ]; then
  ctest --test-dir "$build" -R '^dos\.frame_rate_at_60000_cycles$' -V 2>/dev/null |
    awk 'match($0, /[0-9]+\.[0-9] passes a second/) {
      rate = substr($0, RSTART, RLENGTH) + 0
      printf "\n| GLASS.COM in DOSBox, cycles=fixed 60000 | measured | plain form | ratio |\n|---|---|---|---|\n"
      printf "| GLASSFPS 300 | %.1f passes a second | the mode refreshes 70 times a second | %.2f |\n", rate, rate / 70
      exit }'
fi
}

report | tee "$work/report"
if [ "$write" = 1 ]; then
  doc=docs/performance.md
  awk -v report="$work/report" '
    /^<!-- figures.sh: begin -->$/ { print; while ((getline line < report) > 0) print line; skip = 1; next }
    /^<!-- figures.sh: end -->$/ { skip = 0 }
    !skip { print }' "$doc" > "$work/doc"
  grep -q '^<!-- figures.sh: end -->$' "$work/doc" || { echo "figures: $doc has no figures.sh marks" >&2; exit 2; }
  cp "$work/doc" "$doc"
  echo "figures: written into $doc" >&2
fi
