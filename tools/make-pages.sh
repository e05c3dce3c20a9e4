#!/usr/bin/env bash
# Builds make-pages and rewrites src/data/pages.bin from the page texts.
#   tools/make-pages.sh [preview.pgm]   also writes a grey preview of the five pages
set -euo pipefail
cd "$(dirname "$0")/.."

font=/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf
build=${GLASSPANE_TOOLS_BUILD:-build/tools}

scripts/install-deps scripts/deps/pages.txt
cmake -S tools -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" --target make-pages -j "$(nproc)"

args=(--font "$font" --output src/data/pages.bin)
[ $# -ge 1 ] && args+=(--preview "$1")
"$build/make-pages" "${args[@]}"
