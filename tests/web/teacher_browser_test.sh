#!/usr/bin/env bash
# CTest's entry to the teacher's page browser test: installs the pinned puppeteer-core when it is
# missing or its lock changed, starts a PostgreSQL cluster of its own when asked for that store
# (a Unix socket in a temporary folder, no TCP port, removed at the end), then runs
# teacher-test.mjs with Debian's Chromium.
#
#   teacher_browser_test.sh <sorvane-game-server> sqlite|postgresql <output folder>
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
if [ $# -ne 3 ] || { [ "$2" != sqlite ] && [ "$2" != postgresql ]; }; then
  echo "usage: $0 <sorvane-game-server> sqlite|postgresql <output folder>" >&2
  exit 2
fi
server="$1" store="$2" out="$3"
command -v chromium >/dev/null || { echo "teacher_browser_test: no chromium (scripts/setup.sh installs it)" >&2; exit 1; }
stamp="$here/node_modules/.installed-lock.json"
if ! cmp -s "$here/package-lock.json" "$stamp"; then
  (cd "$here" && PUPPETEER_SKIP_DOWNLOAD=1 npm ci --no-audit --no-fund --loglevel=error >&2)
  cp "$here/package-lock.json" "$stamp"
fi
mkdir -p "$out"
rm -rf "$out"/*

db=""
if [ "$store" = postgresql ]; then
  bin=/usr/lib/postgresql/15/bin
  [ -x "$bin/initdb" ] || { echo "teacher_browser_test: PostgreSQL 15 is not installed (scripts/setup.sh)" >&2; exit 1; }
  pg="$(mktemp -d /tmp/sorvane-teacher-pg-XXXXXX)"
  as_postgres=()
  if [ "$(id -u)" -eq 0 ]; then
    chown postgres: "$pg"
    as_postgres=(runuser -u postgres --)
  fi
  chmod 700 "$pg"
  stop_pg() {
    "${as_postgres[@]}" "$bin/pg_ctl" -D "$pg/data" -m immediate -w stop >/dev/null 2>&1 || true
    rm -rf "$pg"
  }
  trap stop_pg EXIT
  "${as_postgres[@]}" "$bin/initdb" -D "$pg/data" -U postgres --auth=trust -E UTF8 --no-locale --no-sync \
    >"$out/initdb.log" 2>&1 || { cat "$out/initdb.log" >&2; exit 1; }
  "${as_postgres[@]}" "$bin/pg_ctl" -D "$pg/data" -l "$pg/server.log" -w -t 60 \
    -o "-k $pg -c listen_addresses= -p 5432 -c fsync=off" start >"$out/pg_ctl.log" 2>&1 \
    || { cat "$out/pg_ctl.log" "$pg/server.log" >&2; exit 1; }
  db="postgresql://postgres@/postgres?host=$pg&port=5432"
fi
node "$here/teacher-test.mjs" "$server" "$store" "$out" "$db"
