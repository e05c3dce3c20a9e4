#!/usr/bin/env bash
# The browser page's processor time beside a plain canvas page, in headless Chromium
# (bench/web_cpu.mjs says how, and which `key value` lines it prints). A report, never a test.
# Needs the browser pages of the release build, node, chromium and the web tests' npm packages
# (scripts/test installs them).
# Usage: bench/web_cpu.sh [BUILD-DIR] [SECONDS] [ROUNDS]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/release}
seconds=${2:-20}
rounds=${3:-2}
pages=$build/glasspane_web/apps/web
[ -f "$pages/index.html" ] && [ -f "$pages/glasspane.wasm" ] ||
  { echo "web_cpu: no browser pages in $pages (build the release preset with them first)" >&2; exit 2; }
command -v node >/dev/null || { echo "web_cpu: no node" >&2; exit 2; }
chromium=${CHROMIUM:-$(command -v chromium || true)}
[ -n "$chromium" ] || { echo "web_cpu: no chromium" >&2; exit 2; }
[ -d apps/web/tests/node_modules/playwright-core ] ||
  { echo "web_cpu: no playwright-core (npm ci in apps/web/tests)" >&2; exit 2; }
CHROMIUM=$chromium CLK_TCK=$(getconf CLK_TCK) exec node bench/web_cpu.mjs "$pages" "$seconds" "$rounds"
