#!/usr/bin/env bash
# Books the realistic generated site end to end with lumetta-cli and reports
# the time of the whole job, the book's size and the text files written.
#
#   bench/book_bench.sh [PAGES]      (default 500; run ./lumetta build first)
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="${LUMETTA_BUILD_DIR:-$ROOT/build}"
PAGES="${1:-500}"
WORK="$(mktemp -d)"
trap 'kill "$SERVER_PID" 2>/dev/null || true; rm -rf "$WORK"' EXIT

mkdir -p "$WORK/site"
coproc SERVER { "$BUILD/src/cli/lumetta-serve" "$WORK/site"; }
SERVER_PID=$SERVER_PID
read -r PORT <&"${SERVER[0]}"
PORT="${PORT//[^0-9]/}"
ROOT_PATH="$("$BUILD/bench/lumetta_make_site" "$WORK/site" "127.0.0.1:$PORT" "$PAGES")"
export XDG_CONFIG_HOME="$WORK/config" XDG_DATA_HOME="$WORK/data" TMPDIR="$WORK"

START=$(date +%s.%N)
"$BUILD/src/cli/lumetta-cli" --quiet --mode 2 --threads 10 ${LUMETTA_BENCH_ARGS:-} \
    "http://127.0.0.1:$PORT$ROOT_PATH" "$WORK/books/site.job"
END=$(date +%s.%N)

SRC="$WORK/books/site/site_WEB_SRC"
echo "pages generated:   $PAGES"
echo "files mirrored:    $(find "$SRC" -type f ! -name '*.chm' ! -name '*.job' ! -name '*.desktop' | wc -l)"
echo "text files:        $(find "$WORK/books/site/site_TXT_DIR" -name '*.txt' | wc -l)"
echo "book size (bytes): $(stat -c %s "$SRC/site.chm")"
echo "whole job (s):     $(awk "BEGIN { print $END - $START }")"
