#!/usr/bin/env bash
# Our help compiler and chmcmd side by side on the same project, each in a
# process of its own under /usr/bin/time -v: wall time, book size, peak
# memory.
#
#   bench/chm_compile_compare.sh [PAGES | FOLDER]
#
# With a number (default 4000), the realistic generated site of that many
# pages is written first and compiled; with a folder, that folder. Run
# ./lumetta build first.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="${LUMETTA_BUILD_DIR:-$ROOT/build}"
ARG="${1:-4000}"
WORK="$(mktemp -d)"
trap 'rm -rf "$WORK"' EXIT

if [[ "$ARG" =~ ^[0-9]+$ ]]; then
    SITE="$WORK/site"
    "$BUILD/bench/lumetta_make_site" "$SITE" "127.0.0.1:8080" "$ARG" > /dev/null
else
    SITE="$ARG"
fi
echo "site: $SITE, $(find "$SITE" -type f | wc -l) files, $(du -sb "$SITE" | cut -f1) bytes"

for COMPILER in ours chmcmd; do
    /usr/bin/time -v -o "$WORK/time.txt" \
        "$BUILD/bench/lumetta_chm_compile_bench" --only "$COMPILER" "$SITE" | grep -v ': [0-9]* files$'
    WALL="$(sed -n 's/.*Elapsed (wall clock) time (h:mm:ss or m:ss): //p' "$WORK/time.txt")"
    RSS="$(sed -n 's/.*Maximum resident set size (kbytes): //p' "$WORK/time.txt")"
    echo "$COMPILER: whole process $WALL wall (copying the site included), peak RSS $((RSS / 1024)) MB"
done
