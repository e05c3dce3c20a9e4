#!/usr/bin/env bash
# The Windows programs as a user meets them, under Wine on a virtual X server of the test's own.
#   wine_test.sh CASE
# The environment names the programs: GLASSPANE_WINDOWS_DIR (the windows build), GLASSPANE_PAGES
# and GLASSPANE_RECORD (the Linux programs they must equal), WINEPREFIX (the tests' own, in the
# build folder) and GLASSPANE_TEST_OUTPUT (where a failing case leaves its screenshots).
# Nothing here counts frames: the virtual X server has no real vertical retrace.
set -uo pipefail

case_name=${1:?usage: wine_test.sh CASE}
windows=${GLASSPANE_WINDOWS_DIR:?}
display_exe=$windows/apps/window/windows/glasspane.exe
saver=$windows/apps/window/windows/glasspane.scr
test_host=$windows/apps/window/windows/glasspane-saver-test-host.exe
export WINEARCH=win64 WINEDEBUG=-all
# The faces after DejaVu's, as the installer puts them beside the programs.
export GLASSPANE_FACES="Z:${windows//\//\\}\\faces"
# Wine's first start asks for nothing (no .NET or browser engine is fetched), and nothing of
# Wine's reaches the desktop of whoever runs the tests: no menu entries, icons or file types in
# their home (winemenubuilder is off).
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
out=${GLASSPANE_TEST_OUTPUT:?}/windows-$case_name
rm -rf "$out"
mkdir -p "$out"
work=$(mktemp -d)
xvfb_pid=

fail() {
  echo "FAIL ($case_name): $*" >&2
  [ -f "$work/shot.png" ] && cp "$work/shot.png" "$out/" && echo "the last screenshot: $out/shot.png" >&2
  exit 1
}

finish() {
  wineserver -k >/dev/null 2>&1
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
  rm -rf "$work"
}
trap finish EXIT

# A Windows path of a file here, as Wine's Z: drive shows it.
winpath() { printf 'Z:%s' "${1//\//\\}"; }

start_display() {
  exec 8<> <(:)
  Xvfb -displayfd 8 -screen 0 1280x800x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
  xvfb_pid=$!
  local number=""
  for _ in $(seq 100); do
    read -r -t 0.1 number <&8 && break
  done
  [ -n "$number" ] || fail "the virtual X server did not start"
  export DISPLAY=:$number
}

# The prefix is made once for all the cases (the fixture), 64-bit only and quiet.
make_prefix() {
  if [ ! -f "$WINEPREFIX/system.reg" ]; then
    rm -rf "$WINEPREFIX"
    DISPLAY= wineboot -i >"$work/wineboot.log" 2>&1 || fail "wineboot could not make the prefix (see below)"
    wineserver -w
  fi
  [ -f "$WINEPREFIX/system.reg" ] || fail "no prefix at $WINEPREFIX"
}

shot() { import -window root "$work/shot.png" 2>/dev/null; }

# The largest channel value in a region of the last screenshot (0 is black), and its mean in
# hundredths of the full scale.
region_max() { convert "$work/shot.png" -crop "$1" +repage -format '%[fx:int(255*maxima)]' info:; }
region_mean() { convert "$work/shot.png" -crop "$1" +repage -format '%[fx:int(100*mean)]' info:; }

# How much each line of the picture's middle differs from the one below it, in thousandths.
line_contrast() {
  convert "$work/shot.png" -crop 400x300+440+250 +repage \( +clone -roll +0+1 \) -compose difference -composite \
    -format '%[fx:int(1000*mean)]' info:
}

# Waits until the screen shows the lit 4:3 picture between black bars (1280 x 800: the picture
# is 1067 pixels wide from column 107); at most 30 seconds.
wait_for_picture() {
  for _ in $(seq 60); do
    sleep 0.5
    shot
    [ -f "$work/shot.png" ] || continue
    if [ "$(region_mean 600x500+340+150)" -ge 5 ]; then
      sleep 1
      shot
      [ "$(region_max 100x800+0+0)" -eq 0 ] || fail "the left bar is not black"
      [ "$(region_max 100x800+1180+0)" -eq 0 ] || fail "the right bar is not black"
      [ "$(region_mean 600x500+340+150)" -ge 5 ] || fail "the picture went dark"
      return 0
    fi
  done
  fail "no picture on the screen within 30 seconds"
}

# Waits for the process (started with &) to end, at most 20 seconds (Wine takes about 2 to
# leave); its exit code.
wait_for_end() {
  local pid=$1
  for _ in $(seq 200); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  kill -0 "$pid" 2>/dev/null && fail "still running 20 seconds after it was asked to end"
  wait "$pid"
}

settings_cleared() { wine reg delete 'HKCU\Software\glasspane' /f >/dev/null 2>&1; }

# The credits text as the system prints it, from the Linux recorder's run ended by Esc.
linux_credits() {
  (cd "$work" && "$GLASSPANE_RECORD" --start 12:00:00.00 --esc-at 2 -o linux.raw 2>/dev/null)
}

case $case_name in
prefix)
  make_prefix
  ;;

display)
  # glasspane.exe full screen at 4:3 between bars; Esc ends it with the system's credits and 0.
  start_display
  wine "$display_exe" >"$work/stdout" 2>"$work/stderr" &
  pid=$!
  wait_for_picture
  xdotool key Escape
  wait_for_end $pid
  code=$?
  [ "$code" -eq 0 ] || fail "exit code $code after Esc (stderr: $(cat "$work/stderr"))"
  linux_credits >"$work/expected"
  cmp -s "$work/stdout" "$work/expected" || fail "the console text differs from Linux's: $(od -c "$work/stdout" | tail -3)"
  [ ! -s "$work/stderr" ] || fail "it said: $(cat "$work/stderr")"
  ;;

display-keys)
  # --window opens a 4:3 window (960 x 720 in the middle of 1280 x 800); F11 makes it full screen
  # (1067 wide: the columns just inside its edge light up), Alt+Enter a window again; F2 steps from
  # the lines look (a red and blue line, then a green one) to the blend (neighbouring lines alike).
  start_display
  wine "$display_exe" --window >"$work/stdout" 2>"$work/stderr" &
  pid=$!
  wait_for_picture
  [ "$(region_max 30x400+120+200)" -eq 0 ] || fail "--window: the picture is wider than the window"
  lines=$(line_contrast)
  xdotool key F11
  sleep 2
  shot
  [ "$(region_mean 30x400+120+200)" -ge 3 ] || fail "F11: not full screen"
  xdotool key alt+Return
  sleep 2
  shot
  [ "$(region_max 30x400+120+200)" -eq 0 ] || fail "Alt+Enter: not a window again"
  xdotool key F2
  sleep 2
  shot
  blend=$(line_contrast)
  [ "$blend" -lt $((lines / 2)) ] || fail "F2: the lines look stayed (line contrast $lines, then $blend)"
  wine "$test_host" close glasspane >"$work/close" 2>&1
  grep -qx 'found=yes' "$work/close" || fail "no window titled glasspane to close"
  wait_for_end $pid
  code=$?
  [ "$code" -eq 0 ] || fail "exit code $code after the window was closed"
  linux_credits >"$work/expected"
  cmp -s "$work/stdout" "$work/expected" || fail "closing the window: the console text differs from Linux's"
  ;;

display-options)
  # The same options, lines and codes as on Linux.
  for words in "--version" "--bogus" "--look nonsense" "--text" "--window --root" "--display :0" "--screen 9"; do
    # shellcheck disable=SC2086
    wine "$display_exe" $words >"$work/stdout" 2>"$work/stderr"
    code=$?
    case $words in
      --version) [ "$code" -eq 0 ] && grep -q '^glasspane [0-9]' "$work/stdout" || fail "--version: $code" ;;
      *) [ "$code" -eq 2 ] || fail "$words: exit code $code, not 2"
         [ "$(wc -l <"$work/stderr")" -eq 1 ] || fail "$words: not one line: $(cat "$work/stderr")"
         grep -q '^glasspane: ' "$work/stderr" || fail "$words: $(cat "$work/stderr")" ;;
    esac
  done
  ;;

saver-show)
  # /s: the picture between bars; a pointer's twitch of 3 pixels ends nothing, Esc ends it with 0.
  start_display
  settings_cleared
  xdotool mousemove 640 400
  wine "$saver" /s >"$work/stdout" 2>"$work/stderr" &
  pid=$!
  wait_for_picture
  xdotool mousemove_relative 3 3
  sleep 1.5
  kill -0 $pid 2>/dev/null || fail "a move of 3 pixels ended it"
  xdotool key Escape
  wait_for_end $pid
  code=$?
  [ "$code" -eq 0 ] || fail "exit code $code after Esc"
  ;;

saver-pointer)
  # /s ends when the pointer really moves.
  start_display
  settings_cleared
  xdotool mousemove 640 400
  wine "$saver" /s >"$work/stdout" 2>"$work/stderr" &
  pid=$!
  wait_for_picture
  xdotool mousemove_relative 40 0
  wait_for_end $pid
  code=$?
  [ "$code" -eq 0 ] || fail "exit code $code after the pointer moved"
  ;;

saver-preview)
  # /p HWND draws into the test host's window (seen on the screen, not in the window's own DC)
  # and ends by itself, with 0, once that window is destroyed.
  start_display
  settings_cleared
  wine "$test_host" preview "$(winpath "$saver")" >"$work/report" 2>&1
  cp "$work/report" "$out/"
  grep -qx 'running=yes' "$work/report" || fail "the preview was not running: $(cat "$work/report")"
  lit=$(sed -n 's/^lit_percent=//p' "$work/report")
  [ "${lit:-0}" -ge 50 ] || fail "the preview window shows too little of the picture ($lit % lit)"
  grep -qx 'code_after_close=0' "$work/report" || fail "it did not end with 0 when its window went: $(cat "$work/report")"
  ;;

saver-settings)
  # /c opens the dialog; what is chosen there is saved for the user, and /s reads it back.
  start_display
  settings_cleared
  wine "$test_host" settings "$(winpath "$saver")" "Grüße/aus Köln" 1 >"$work/report" 2>&1
  cp "$work/report" "$out/"
  for line in 'dialog=yes' 'title=glasspane settings' 'code=0' 'Look=blend' 'Page1=Grüße/aus Köln' 'Page2=(none)'; do
    grep -qxF "$line" "$work/report" || fail "no \"$line\" in: $(cat "$work/report")"
  done
  # A saved value that is no look: /s says so in one line and shows nothing.
  wine reg add 'HKCU\Software\glasspane' /v Look /t REG_SZ /d nonsense /f >/dev/null 2>&1
  wine "$saver" /s >"$work/stdout" 2>"$work/stderr"
  code=$?
  [ "$code" -eq 2 ] || fail "a saved look that is none: exit code $code"
  grep -q 'nonsense' "$work/stderr" || fail "a saved look that is none: $(cat "$work/stderr")"
  settings_cleared
  ;;

saver-bad-input)
  # A switch that is none, a handle that is no window: one line and exit code 2, never a crash.
  start_display
  for words in "/x" "/s extra" "/p" "/p 0" "/p 12345678" "/p nowindow" "/c:12345678" "/sx"; do
    # shellcheck disable=SC2086
    wine "$saver" $words >"$work/stdout" 2>"$work/stderr"
    code=$?
    [ "$code" -eq 2 ] || fail "$words: exit code $code, not 2 ($(cat "$work/stderr"))"
    [ "$(wc -l <"$work/stderr")" -eq 1 ] || fail "$words: not one line: $(cat "$work/stderr")"
    grep -q '^glasspane.scr: ' "$work/stderr" || fail "$words: $(cat "$work/stderr")"
  done
  ;;

pages)
  # glasspane-pages.exe writes the very bytes Linux's does, and refuses what Linux's refuses in
  # the same words.
  # Marks piled on a letter where the face cannot stack them: as many as Windows' rasteriser
  # would hold and Linux's would not.
  strokes30=a strokes120=a tildes30=a
  for n in $(seq 120); do
    strokes120+=$'\xcc\xb6'
    if [ "$n" -le 30 ]; then strokes30+=$'\xcc\xb6' tildes30+=$'\xcc\xb4'; fi
  done
  i=0
  while IFS= read -r -d '' texts; do
    i=$((i + 1))
    args=()
    while IFS= read -r text; do args+=(--text "$text"); done <<<"$texts"
    (cd "$work" && "$GLASSPANE_PAGES" "${args[@]}" -o "linux-$i.pages" >"linux-$i.out" 2>&1; echo $? >"linux-$i.code")
    # Wine's own client, not the program, ends with code 1 and "wine client error" when it loses
    # its server; such a run is made once more. Any other difference is the program's.
    for attempt in 1 2; do
      (cd "$work" && wine "$windows/apps/pages/glasspane-pages.exe" "${args[@]}" -o "windows-$i.pages" >"windows-$i.out" 2>&1
       echo $? >"windows-$i.code")
      grep -q '^wine client error' "$work/windows-$i.out" || break
      echo "texts $i: Wine lost its server (run $attempt): $(head -1 "$work/windows-$i.out")" >&2
    done
    cmp -s "$work/linux-$i.code" "$work/windows-$i.code" ||
      fail "texts $i: exit code $(cat "$work/windows-$i.code"), Linux's $(cat "$work/linux-$i.code"); Windows said: $(head -c 600 "$work/windows-$i.out")"
    cmp -s "$work/linux-$i.out" "$work/windows-$i.out" || fail "texts $i: it said \"$(cat "$work/windows-$i.out")\", Linux \"$(cat "$work/linux-$i.out")\""
    if [ -f "$work/linux-$i.pages" ]; then
      cmp "$work/linux-$i.pages" "$work/windows-$i.pages" || { cp "$work"/*-"$i".pages "$out/"; fail "texts $i: the pages differ"; }
    fi
  done < <(printf '%s\0' "Hello" $'Grüße/aus Köln\nשלום עולם\nمرحبا\nΚαλημέρα/Привет' $'one\ntwo\nthree\nfour\nfive' \
             $'你好世界\nनमस्ते\nสวัสดี\n안녕하세요' "🂡" "$strokes30" "$strokes120" "$tildes30")
  ;;

record)
  # glasspane-record.exe: raw frames, PNG frames and a still as Linux's; a video without an
  # ffmpeg.exe on the PATH is one line and exit code 2 (the tests' prefix has none).
  for args in "--start 12:00:00.00 --frames 5 -o out.raw" "--start 23:59:58.00 --frames 3 --look blend -o frame%03d.png" \
              "--start 12:00:00.00 --frames 200 --esc-at 150 -o still.png"; do
    rm -rf "$work/linux" "$work/windows"
    mkdir "$work/linux" "$work/windows"
    # shellcheck disable=SC2086
    (cd "$work/linux" && "$GLASSPANE_RECORD" $args >stdout 2>/dev/null; echo $? >code)
    # shellcheck disable=SC2086
    (cd "$work/windows" && wine "$windows/apps/record/glasspane-record.exe" $args >stdout 2>/dev/null; echo $? >code)
    diff -r "$work/linux" "$work/windows" >/dev/null || fail "$args: the output differs from Linux's"
  done
  (cd "$work/windows" && wine "$windows/apps/record/glasspane-record.exe" --frames 5 -o clip.mp4 \
     >stdout 2>stderr; echo $? >code)
  [ "$(cat "$work/windows/code")" -eq 2 ] || fail "a video without ffmpeg.exe: exit code $(cat "$work/windows/code")"
  [ "$(wc -l <"$work/windows/stderr")" -eq 1 ] && grep -q 'ffmpeg.exe' "$work/windows/stderr" ||
    fail "a video without ffmpeg.exe: $(cat "$work/windows/stderr")"
  [ ! -e "$work/windows/clip.mp4" ] || fail "a video without ffmpeg.exe left a file"
  ;;

installer)
  # The installer's silent round trip. The files are looked at once Wine is idle (the
  # uninstaller hands its work to a copy of itself and returns at once, so its exit code says
  # nothing).
  installer=$(ls "$windows"/package/glasspane-*-win64.exe 2>/dev/null | head -1)
  [ -n "$installer" ] || fail "no installer in $windows/package"
  drive=$WINEPREFIX/drive_c
  home="$drive/Program Files/glasspane"
  wine "$installer" /S >/dev/null 2>&1
  wineserver -w
  for file in glasspane.exe glasspane-pages.exe glasspane-record.exe LICENSE.txt Uninstall.exe dos/GLASS.COM \
              web/index.html web/glasspane.wasm faces/NotoSansArabic-Bold.ttf; do
    [ -f "$home/$file" ] || fail "installed: no $file in Program Files\\glasspane"
  done
  [ -f "$drive/windows/system32/glasspane.scr" ] || fail "installed: no glasspane.scr in the system folder"
  menu=$(find "$drive" -path '*Start Menu/Programs/glasspane' -type d | head -1)
  [ -n "$menu" ] && [ -f "$menu/glasspane.lnk" ] || fail "installed: no Start menu entry"
  wine reg query 'HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\glasspane' /v UninstallString \
    >"$work/uninstall" 2>&1 || fail "installed: not in Add/Remove Programs"
  wine "$home/Uninstall.exe" /S >/dev/null 2>&1
  wineserver -w
  [ ! -e "$home" ] || fail "uninstalled: left $(find "$home" | head -5)"
  [ ! -e "$drive/windows/system32/glasspane.scr" ] || fail "uninstalled: left glasspane.scr"
  [ ! -e "$menu" ] || fail "uninstalled: left the Start menu entry"
  wine reg query 'HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\glasspane' >/dev/null 2>&1 &&
    fail "uninstalled: still in Add/Remove Programs"
  ;;

*)
  fail "no such case"
  ;;
esac
echo "passed: $case_name"
