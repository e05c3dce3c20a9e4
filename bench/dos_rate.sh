#!/usr/bin/env bash
# GLASS.COM's passes a second in DOSBox (the dynamic core) at fixed cycle counts: GLASSFPS.COM
# counts 300 passes on the DOS clock, as the dos test's frame-rate check runs it. 26000 cycles is
# about a 486DX2-66; the mode refreshes 70 times a second. Prints one line a cycle count:
#   dos CYCLES PASSES HUNDREDTHS PASSES-A-SECOND
# With ROUNDS above 1 each count is run that many times and the best round is printed. A report,
# never a test. Needs dosbox, Debian's python3 with python3-png and a build with the DOS programs and glasspane-snapshot.
# Usage: bench/dos_rate.sh [BUILD-DIR] [ROUNDS] [CYCLES...]   (cycles 20000 26000 60000 unless given)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/release}
rounds=${2:-1}
shift $(($# > 2 ? 2 : $#))
cycles=("$@")
[ ${#cycles[@]} -gt 0 ] || cycles=(20000 26000 60000)
programs=$build/apps/dos
snapshot=$build/tests/support/snapshot/glasspane-snapshot
for file in "$programs/GLASSFPS.COM" "$programs/GLASS.COM" "$programs/GLASSTST.COM" "$snapshot"; do
  [ -f "$file" ] || { echo "dos_rate: no $file (build the release preset with the DOS programs first)" >&2; exit 2; }
done
command -v dosbox >/dev/null || { echo "dos_rate: no dosbox" >&2; exit 2; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for count in "${cycles[@]}"; do
  for round in $(seq "$rounds"); do
    # "frame rate in DOSBox at C cycles: P passes in H hundredths, R passes a second"
    /usr/bin/python3 apps/dos/tests/dos_stage.py --programs "$programs" --snapshot "$snapshot" \
        --work "$work/run" frame-rate "$count" |
      awk -v c="$count" '$1 == "FAIL:" { print > "/dev/stderr"; exit 1 }
        / passes in / { for (i = 1; i <= NF; ++i) {
            if ($(i + 1) == "passes" && $(i + 2) == "in") p = $i
            if ($(i + 1) == "hundredths,") h = $i }
          print "dos", c, p, h, sprintf("%.1f", p * 100 / h) }'
  done | sort -k5,5 -g | tail -n 1
done
