#!/usr/bin/env bash
# The game in a web browser: builds the WebAssembly build and serves it, with the game's API, from
# the reference game server, then prints the address to open.
#
#   scripts/web.sh                 build and serve on http://127.0.0.1:8080/
#   scripts/web.sh --port 9000     another port (0: any free one)
#   scripts/web.sh --lan           also reachable from tablets on the same network (see docs/playing.md)
#   scripts/web.sh --build-only    build build-web/site and stop
#
# Needs: the packages of scripts/setup.sh (emscripten among them). The libraries for the browser
# are built once by scripts/web-deps.sh and cached outside the tree (a few minutes the first
# time). The native build in build/ (or $SORVANE_NATIVE_BUILD) provides the quiz import tool and
# the server; the browser build goes to build-web/ (or $SORVANE_WEB_BUILD).
set -euo pipefail
cd "$(dirname "$0")/.."

# The server's options for listening beyond this machine.
REMOTE_OPTIONS=(--host 0.0.0.0 --allow-remote)

port=8080
lan=0
serve=1
while [ $# -gt 0 ]; do
  case "$1" in
    --port) port="$2"; shift ;;
    --lan) lan=1 ;;
    --build-only) serve=0 ;;
    *) echo "unknown option: $1" >&2; exit 2 ;;
  esac
  shift
done

native="${SORVANE_NATIVE_BUILD:-build}"
web="${SORVANE_WEB_BUILD:-build-web}"
jobs="${SORVANE_JOBS:-$(nproc)}"
export NODE_PATH=/usr/share/nodejs

prefix="$(SORVANE_WEB_JOBS="$jobs" bash scripts/web-deps.sh | tail -1)"

if [ ! -f "$native/build.ninja" ]; then
  cmake -S . -B "$native" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
cmake --build "$native" -j "$jobs" --target sorvane-quiz-import sorvane-game-server

emcmake cmake -S . -B "$web" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DSORVANE_WEB_DEPS_PREFIX="$prefix" \
  -DSORVANE_QUIZ_IMPORT="$(realpath "$native/tools/sorvane-quiz-import")" >/dev/null
cmake --build "$web" -j "$jobs"
site="$(realpath "$web/site")"
echo "web build: $site"
[ "$serve" = 1 ] || exit 0

server=("$native/tools/sorvane-game-server/sorvane-game-server" serve --db "$web/web-server.db"
        --port "$port" --web-root "$site")
if [ "$lan" = 1 ]; then
  server+=("${REMOTE_OPTIONS[@]}")
  # The server answers only requests whose Host is one of its names: this machine's IPv4
  # addresses and its host name, as a tablet on the network would call it.
  names="$( (hostname -I 2>/dev/null | tr " " "\n" | grep -v ":"; hostname 2>/dev/null) | grep -v "^$" | paste -sd, -)"
  [ -n "$names" ] && server+=(--server-name "$names")
  address="$(hostname -I 2>/dev/null | awk '{print $1}')"
  echo "On a tablet on the same network open: http://${address:-<the address of this machine>}:$port/"
fi
echo "Open http://127.0.0.1:$port/ in a browser (Ctrl+C stops the server)."
exec "${server[@]}"
