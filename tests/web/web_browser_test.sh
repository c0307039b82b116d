#!/usr/bin/env bash
# CTest's entry to the browser test: installs the pinned puppeteer-core (package-lock.json; it
# never downloads a browser) when it is missing or its lock changed, then runs browser-test.mjs
# with Debian's Chromium.
#
#   web_browser_test.sh <sorvane-game-server> <web site folder> <output folder>
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
if [ $# -ne 3 ]; then
  echo "usage: $0 <sorvane-game-server> <web site folder> <output folder>" >&2
  exit 2
fi
command -v chromium >/dev/null || { echo "web_browser_test: no chromium (scripts/setup.sh installs it)" >&2; exit 1; }
[ -f "$2/sorvane.wasm" ] || { echo "web_browser_test: $2 holds no web build (scripts/web.sh --build-only)" >&2; exit 1; }
stamp="$here/node_modules/.installed-lock.json"
if ! cmp -s "$here/package-lock.json" "$stamp"; then
  (cd "$here" && PUPPETEER_SKIP_DOWNLOAD=1 npm ci --no-audit --no-fund --loglevel=error >&2)
  cp "$here/package-lock.json" "$stamp"
fi
exec node "$here/browser-test.mjs" "$1" "$2" "$3"
