#!/usr/bin/env bash
# The speed figures beside the plain forms they are held against, measured in one run: the
# plain-C forms of the per-frame work (bench/plain_floor.c, built -O3 for this processor), the
# benchmarks (the scan-out in each of its forms), the recorder's frames a second, and what the
# measuring scripts below report. Each benchmark figure is the best of ROUNDS rounds, the plain
# forms and the benchmarks taking turns; each script takes the best of its own rounds. A report,
# never a test.
# With --write first, the tables also take the place of the figures in docs/performance.md (between
# its two "figures.sh" marks), so the figures have one home and are never copied by hand.
# Usage: bench/figures.sh [--write] [BUILD-DIR] [ROUNDS] [VIDEO-ROUNDS]
#
# Every measurement is gathered as `KEY VALUE` lines, one figure a line: a key of letters, digits
# and underscores, a space, a number (or a word); other lines are left out. The measuring
# scripts print such lines on standard output, and whatever goes wrong as one line on standard
# error and an exit code other than 0. Each is run when it is there; a missing script, or one
# that cannot run here, leaves its rows "not measured", with its reason. The scripts and the
# keys read from them:
#   bench/dos_rate.sh BUILD ROUNDS       dos_rate_CYCLES   GLASS.COM's passes a second in DOSBox
#                                        at fixed CYCLES, for 20000, 26000 and 60000 (the form
#                                        `dos CYCLES PASSES HUNDREDTHS PASSES-A-SECOND` is read too)
#   bench/shm_ratio.sh BUILD 10 4        for SIZE 1280x1024, 1920x1080 and 1600x1200:
#                                        shm_hack_SIZE, shm_window_SIZE, shm_floor_SIZE (per cent
#                                        of a core, the program and the X server together: the
#                                        hack drawing the root window, the window, and the
#                                        shared-memory floor), shm_ratio_SIZE and
#                                        shm_ratio_window_SIZE (each over the floor)
#   bench/video_ratio.sh BUILD ROUNDS    for each clip FORM: video_seconds_FORM (the recorder),
#                                        video_alone_seconds_FORM (ffmpeg alone on the pictures the
#                                        recorder handed it), video_ratio_FORM (the first over the
#                                        second), video_plain_seconds_FORM and video_plain_ratio_FORM
#                                        (ffmpeg encoding as many frames of testsrc2 with the
#                                        recorder's settings); video_same_output_FORM, 1 when ffmpeg
#                                        alone wrote the recorder's very file
#   bench/web_cpu.sh BUILD               web_cpu_page, web_cpu_plain (per cent of a core, the whole
#                                        browser), web_cpu_ratio, web_passes_page, web_pictures_plain
#   apps/window/bench/measure_cpu.sh     the display idle beside the bare present loop (its own lines)
set -euo pipefail
cd "$(dirname "$0")/.."
write=0
if [ "${1:-}" = --write ]; then
  write=1
  shift
fi
build=${1:-build/release}
rounds=${2:-5}
video_rounds=${3:-4}
bench=$build/bench/glasspane-bench
record=$build/apps/record/glasspane-record
for program in "$bench" "$record"; do
  [ -x "$program" ] || { echo "figures: no $program (build the release preset first)" >&2; exit 2; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
figures=$work/figures
: >"$figures"

# The processor, and what it has of the vector units the scan-out chooses between. Where it has
# AVX-512, the plain form is built a second time without it, as a processor with AVX2 alone builds
# it for itself (GCC's AVX-512 form of the plain scan-out is slower than its AVX2 form).
processor=$(awk -F': *' '/^model name/ { print $2; exit }' /proc/cpuinfo 2>/dev/null || true)
flags=$(awk -F': *' '/^flags/ { print $2; exit }' /proc/cpuinfo 2>/dev/null || true)
has() { case " $flags " in *" $1 "*) echo yes ;; *) echo no ;; esac; }
cc -O3 -march=native -o "$work/plain-floor" bench/plain_floor.c
without_avx512=$work/plain-floor
if [ "$(has avx512f)" = yes ]; then
  without_avx512=$work/plain-floor-avx2
  cc -O3 -march=native -mno-avx512f -o "$without_avx512" bench/plain_floor.c
fi
# The forms of the scan-out this processor runs (the benchmark refuses a form it lacks).
forms=(plain pairs)
[ "$(has avx512vbmi)" = yes ] && [ "$(has avx512bw)" = yes ] && forms+=(vbmi)

# BENCH-ARGS... -> KEY_ns lines (the CSV's time in ns), and the scan-out's form from its label.
benchmarks() {
  "$bench" --benchmark_repetitions=3 --benchmark_format=csv "$@" 2>/dev/null |
    awk -F, '$1 ~ /^"BM_/ {
      scale = $5 == "ms" ? 1e6 : $5 == "us" ? 1e3 : 1
      name = $1; gsub(/"/, "", name)
      if (name ~ /_(mean|median|stddev|cv)$/) next
      sub(/\/look:/, "_", name); sub(/\/w:/, "_", name); sub(/\/.*/, "", name)
      print name "_ns", $3 * scale
      label = $8; gsub(/"/, "", label)
      if (name == "BM_ScanOut" && label != "") print "scanout_form", label
      if (name ~ /^BM_ScaleSharpToArgb32/ && label != "") print "scale_form", label }'
}

for _ in $(seq "$rounds"); do
  "$work/plain-floor" 2000
  "$without_avx512" 2000 | awk '$1 == "scanout_ns" { print "scanout_without_avx512_ns", $2 }'
  benchmarks --benchmark_filter='^BM_(Pass|PassPlain|ScanOut|ScanOutThroughLook|BuildPage)$'
  for form in "${forms[@]}"; do
    GLASSPANE_SCAN_OUT=$form benchmarks --benchmark_filter='^BM_ScanOut$' |
      awk -v f="$form" '$1 == "BM_ScanOut_ns" { print "BM_ScanOut_" f "_ns", $2 }'
  done
  # The sharp scaler: the blend look to 1280 x 960 RGB (the recorder's --for-sharing), and the
  # lines look from the picture's indices to 32-bit pixels at 1280 x 960 and 1440 x 1080 (the
  # window at 1280 x 1024 and at 1920 x 1080).
  benchmarks --benchmark_filter='^BM_ScaleSharp/look:1/w:1280/h:960$|^BM_ScaleSharpToArgb32FromIndices/look:0/w:(1280/h:960|1440/h:1080)$'
  for output in raw mp4 mkv; do
    target=$work/out.$output
    [ "$output" = raw ] && target=-
    frames=$([ "$output" = raw ] && echo 5000 || echo 350)
    "$record" --start 12:00:00.00 --frames "$frames" -o "$target" 2>&1 >/dev/null |
      awk -v o="$output" '/frames a second/ {print "record_" o "_fps", -$(NF-3)}'
    rm -f "$work/out.$output"
  done
done >>"$figures"

# SCRIPT ARGS...: its `KEY VALUE` lines into the figures; where it is missing or fails, the
# reason under the key missing_SCRIPT-NAME.
measure() {
  local script=$1 name
  name=$(basename "$script" .sh)
  shift
  if [ ! -x "$script" ]; then
    echo "missing_$name no $script" >>"$figures"
    return
  fi
  echo "figures: $script" >&2
  if "$script" "$@" >"$work/$name.out" 2>"$work/$name.err"; then
    awk '$1 ~ /^[A-Za-z0-9_]+$/ && NF >= 2' "$work/$name.out" >>"$figures"
    # The older line forms: dos CYCLES PASSES HUNDREDTHS PASSES-A-SECOND, and video FORM
    # RECORDER-SECONDS PLAIN-SECONDS RATIO (the plain encode alone).
    awk '$1 == "dos" && NF == 5 { print "dos_rate_" $2, $5 }
      $1 == "video" && NF == 5 { f = $2; gsub(/-/, "_", f)
        print "video_seconds_" f, $3; print "video_plain_seconds_" f, $4; print "video_plain_ratio_" f, $5 }' \
      "$work/$name.out" >>"$figures"
  else
    echo "missing_$name $script failed: $(tail -n 1 "$work/$name.err")" >>"$figures"
  fi
}
measure bench/dos_rate.sh "$build" 1
measure bench/shm_ratio.sh "$build" 10 4
measure bench/video_ratio.sh "$build" "$video_rounds"
measure bench/web_cpu.sh "$build"
if command -v Xvfb >/dev/null && [ -x "$build/apps/window/glasspane" ]; then
  # The display's cost all night: "NAME PERCENT % of a core ..." a line.
  apps/window/bench/measure_cpu.sh "$build" 20 1280x1024 2>/dev/null |
    awk '$3 == "%" { sub(/-/, "_", $1); print "idle_cpu_" $1, $2 }' >>"$figures"
fi

# KEY: the best of its values, the least (times, shares of a core; frames a second are kept
# negated), or "" where it was not measured.
best() { awk -v k="$1" '$1 == k { if (!n++ || $2 < b) b = $2 } END { if (n) print (b < 0 ? -b : b) }' "$figures"; }
# KEY: its last value, for words and for the scripts' own best figures.
value() { awk -v k="$1" '$1 == k { v = $0; sub(/^[^ ]+ /, "", v) } END { print v }' "$figures"; }
# SCRIPT-NAME: why its rows are not measured.
why() {
  local reason
  reason=$(value "missing_$1")
  echo "not measured (${reason:-the script printed none of these figures})"
}

report() {
gather=$(best gather3_ns); present=$(best present_ns); scanout=$(best scanout_ns)
scanout_avx2=$(best scanout_without_avx512_ns)
pass=$(best BM_Pass_ns); plain=$(best BM_PassPlain_ns); scan=$(best BM_ScanOut_ns)
look=$(best BM_ScanOutThroughLook_ns); page=$(best BM_BuildPage_ns)
raw=$(best record_raw_fps); mp4=$(best record_mp4_fps); mkv=$(best record_mkv_fps)
echo "processor: ${processor:-unknown}; AVX2 $(has avx2), AVX-512 VBMI $(has avx512vbmi); the scan-out runs its $(value scanout_form) form"
echo
awk -v g="$gather" -v p="$present" -v s="$scanout" -v s2="$scanout_avx2" -v pass="$pass" -v plain="$plain" \
    -v scan="$scan" -v look="$look" -v page="$page" -v raw="$raw" -v mp4="$mp4" -v mkv="$mkv" \
    -v form="$(value scanout_form)" 'BEGIN {
  gp = g + p; gps = g + p + s
  printf "plain forms: gather3 %.0f ns, present %.0f ns, scanout %.0f ns", g, p, s
  if (s2 != s) printf " (built without AVX-512 %.0f ns)", s2
  printf "\n\n| figure | measured | plain form | ratio |\n|---|---|---|---|\n"
  printf "| BM_Pass (one pass) | %.1f us | gather3 + present %.1f us | %.2f |\n", pass / 1e3, gp / 1e3, pass / gp
  printf "| BM_PassPlain (the three channels and presentFrame) | %.1f us | gather3 + present %.1f us | %.2f |\n", plain / 1e3, gp / 1e3, plain / gp
  printf "| BM_ScanOut (to RGBA, the %s form) | %.1f us | scanout %.1f us | %.2f |\n", form, scan / 1e3, s / 1e3, scan / s
  printf "| BM_ScanOutThroughLook (index picture, look, ARGB) | %.1f us | scanout %.1f us | %.2f |\n", look / 1e3, s / 1e3, look / s
  printf "| BM_BuildPage (once a page) | %.2f ms | | |\n", page / 1e6
  printf "| recorder, raw | %.0f frames/s (%.1f us a frame) | gather3 + present + scanout %.1f us | %.2f |\n", raw, 1e6 / raw, gps / 1e3, (1e9 / raw) / gps
  printf "| recorder, mp4 | %.0f frames/s | | |\n", mp4
  printf "| recorder, mkv | %.0f frames/s | | |\n", mkv
}'
sharing=$(best BM_ScaleSharp_1_1280_ns); window=$(best BM_ScaleSharpToArgb32FromIndices_0_1280_ns)
wide=$(best BM_ScaleSharpToArgb32FromIndices_0_1440_ns)
awk -v sharing="$sharing" -v window="$window" -v wide="$wide" -v form="$(value scale_form)" 'BEGIN {
  printf "| BM_ScaleSharp (the blend look to 1280 x 960 RGB, --for-sharing) | %.0f us | | |\n", sharing / 1e3
  printf "| BM_ScaleSharpToArgb32FromIndices (the lines look to 1280 x 960, the window; the %s form) | %.0f us | | |\n", form, window / 1e3
  printf "| BM_ScaleSharpToArgb32FromIndices (the lines look to 1440 x 1080, the window on 1920 x 1080) | %.0f us | | |\n", wide / 1e3
}'
echo
echo "Each ratio is the figure's time over its plain form's: under 1 the figure takes less time."

# The scan-out in each form, GLASSPANE_SCAN_OUT choosing it as a processor without the faster
# ones would; the pairs form is what runs where there is no AVX-512.
printf "\n| BM_ScanOut, by form | measured | plain form | ratio |\n|---|---|---|---|\n"
for form in vbmi pairs plain; do
  case $form in
  vbmi) what="the vbmi form (AVX-512 byte permutes)" ;;
  pairs) what="the pairs form (what runs without AVX-512)" ;;
  plain) what="the plain form (a pixel at a time)" ;;
  esac
  if [ "$form" = "$(value scanout_form)" ]; then what="$what, chosen here"; else what="$what, GLASSPANE_SCAN_OUT=$form"; fi
  time=$(best "BM_ScanOut_${form}_ns")
  if [ -z "$time" ]; then
    echo "| $what | not measured (this processor lacks it) | | |"
    continue
  fi
  awk -v f="$form" -v w="$what" -v t="$time" -v s="$scanout" -v s2="$scanout_avx2" 'BEGIN {
    printf "| %s | %.1f us | scanout %.1f us | %.2f |\n", w, t / 1e3, s / 1e3, t / s
    if (s2 != s && f != "vbmi")
      printf "| %s | %.1f us | scanout built without AVX-512 %.1f us | %.2f |\n", w, t / 1e3, s2 / 1e3, t / s2 }'
done

# GLASS.COM on the machines it was made for: DOSBox at fixed cycle counts (26,000 is about a
# 486DX2-66), beside the mode's own 70 refreshes a second.
printf "\n| GLASS.COM in DOSBox (GLASSFPS, the dynamic core) | measured | plain form | ratio |\n|---|---|---|---|\n"
for cycles in 20000 26000 60000; do
  rate=$(value "dos_rate_$cycles")
  if [ -z "$rate" ]; then
    echo "| cycles=fixed $cycles | $(why dos_rate) | the mode refreshes 70 times a second | |"
  else
    awk -v c="$cycles" -v r="$rate" 'BEGIN {
      printf "| cycles=fixed %d | %.1f passes a second | the mode refreshes 70 times a second | %.2f |\n", c, r, r / 70 }'
  fi
done

# Showing a picture: the hack (and the window) beside a plain loop that puts a new 4:3 picture
# through X shared memory 18.2 times a second, the program and the X server together.
printf "\n| showing a picture, 18.2 a second | processor | plain form | ratio |\n|---|---|---|---|\n"
for size in 1280x1024 1920x1080 1600x1200; do
  hack=$(value "shm_hack_$size")
  if [ -z "$hack" ]; then
    echo "| the hack (--root) at $size | $(why shm_ratio) | bench/shm_floor.c | |"
    continue
  fi
  awk -v z="$size" -v h="$hack" -v f="$(value "shm_floor_$size")" -v r="$(value "shm_ratio_$size")" \
      -v w="$(value "shm_window_$size")" -v wr="$(value "shm_ratio_window_$size")" 'BEGIN {
    printf "| the hack (--root) at %s | %.1f %% of a core | shm_floor %.1f %% | %.2f |\n", z, h, f, r
    if (w != "") printf "| the window at %s | %.1f %% of a core | shm_floor %.1f %% | %.2f |\n", z, w, f, wr }'
done

# Each clip form beside ffmpeg alone on the very pictures the recorder handed it; and beside the
# plain encode, ffmpeg making as many frames of its own testsrc2 with the recorder's settings.
printf "\n| recorder, a 20-second clip (1,400 passes) | measured | ffmpeg alone on the same pictures | ratio |\n|---|---|---|---|\n"
video_forms=$(awk '$1 ~ /^video_seconds_/ { sub(/^video_seconds_/, "", $1); print $1 }' "$figures")
[ -n "$video_forms" ] || echo "| every clip form | $(why video_ratio) | | |"
# A clip form's name as a person asks for it.
clip() {
  case $1 in
  sharing | mp4_for_sharing) echo "mp4, --for-sharing" ;;
  mp4_square) echo "mp4, --size 1280x960" ;;
  *) echo "$1" ;;
  esac
}
for form in $video_forms; do
  awk -v f="$(clip "$form")" -v r="$(value "video_seconds_$form")" -v a="$(value "video_alone_seconds_$form")" \
      -v q="$(value "video_ratio_$form")" -v same="$(value "video_same_output_$form")" 'BEGIN {
    if (a == "") printf "| %s | %.2f s | not measured (the script times no encode of the same pictures) | |\n", f, r
    else printf "| %s | %.2f s | %.2f s%s | %.2f |\n", f, r, a, same == 1 ? ", the same file" : "", q }'
done
printf "\n| recorder, a 20-second clip (1,400 passes) | measured | the plain encode: 1,400 frames of testsrc2 | ratio |\n|---|---|---|---|\n"
for form in $video_forms; do
  awk -v f="$(clip "$form")" -v r="$(value "video_seconds_$form")" -v p="$(value "video_plain_seconds_$form")" \
      -v q="$(value "video_plain_ratio_$form")" 'BEGIN {
    if (p == "") printf "| %s | %.2f s | not measured | |\n", f, r
    else printf "| %s | %.2f s | %.2f s | %.2f |\n", f, r, p, q }'
done
[ -n "$video_forms" ] || echo "| every clip form | $(why video_ratio) | | |"

# The browser: the whole browser's processor time with the page, beside a plain canvas page.
printf "\n| the browser, headless Chromium, 1280 x 1024 | processor | plain form | ratio |\n|---|---|---|---|\n"
web=$(value web_cpu_page)
if [ -z "$web" ]; then
  echo "| the page | $(why web_cpu) | a plain canvas page | |"
else
  awk -v p="$web" -v c="$(value web_cpu_plain)" -v r="$(value web_cpu_ratio)" -v n="$(value web_passes_page)" \
      -v m="$(value web_pictures_plain)" 'BEGIN {
    printf "| the page (%.0f passes a second) | %.1f %% of a core | a plain canvas page (%.1f pictures a second) %.1f %% | %.2f |\n", n, p, m, c, r }'
fi

# The display's cost all night: the window and the screensaver's hack beside the bare loop that
# presents every refresh, at 1280 × 1024 on a virtual X screen; lower is better.
idle_bare=$(value idle_cpu_bare_loop)
if [ -n "$idle_bare" ]; then
  awk -v w="$(value idle_cpu_glasspane)" -v r="$(value idle_cpu_root)" -v b="$idle_bare" 'BEGIN {
    printf "\n| display, idle at 1280 x 1024 | processor | plain form | ratio |\n|---|---|---|---|\n"
    printf "| window | %.1f %% of a core | bare present loop %.1f %% | %.3f |\n", w, b, w / b
    printf "| screensaver hack (--root) | %.1f %% of a core | bare present loop %.1f %% | %.3f |\n", r, b, r / b }'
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
