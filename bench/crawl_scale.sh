#!/usr/bin/env bash
# How the crawl scales with the size of the site: lumetta-cli on generated
# sites of growing size, each served by nginx on loopback.
#
#   bench/crawl_scale.sh [PAGES...]     (default: 5000 50000; ./lumetta build first)
#
# For each size: the realistic generated site (bench/lumetta_make_site) is
# written and served by nginx on a free loopback port (a child of this
# script, stopped at exit), then mirrored with
#   lumetta-cli --mode 2 --threads 10 --output none
# under /usr/bin/time. Prints the wall time, the time per 1000 pages, CPU
# (user + system) per 1000 pages and the peak resident memory, with the load
# average seen when the crawl started. RUNS (default 1) crawls of each size;
# OUTPUT=text crawls with text output instead; KEEP=1 keeps the work folder.
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="${LUMETTA_BUILD_DIR:-$ROOT/build}"
CLI="$BUILD/src/cli/lumetta-cli"
MAKE_SITE="$BUILD/bench/lumetta_make_site"
RUNS="${RUNS:-1}"
OUTPUT="${OUTPUT:-none}"
# shellcheck source=bench/loopback_nginx.sh
source "$ROOT/bench/loopback_nginx.sh"
SIZES=("$@")
[[ ${#SIZES[@]} -eq 0 ]] && SIZES=(5000 50000)

for tool in "$CLI" "$MAKE_SITE"; do
    if [[ ! -x "$tool" ]]; then
        echo "crawl_scale: $tool not found; run ./lumetta build first" >&2
        exit 2
    fi
done
[[ -x /usr/bin/time ]] || bench_install time

WORK="$(mktemp -d)"
# nginx's workers run as another user: they must be able to read the site.
chmod 755 "$WORK"
cleanup() {
    nginx_stop
    if [[ "${KEEP:-0}" == 1 ]]; then
        echo "work folder kept: $WORK"
    else
        rm -rf "$WORK"
    fi
}
trap cleanup EXIT
export XDG_CONFIG_HOME="$WORK/config" XDG_DATA_HOME="$WORK/data" TMPDIR="$WORK"

echo "machine: $(nproc) cores; output: $OUTPUT"
for pages in "${SIZES[@]}"; do
    rm -rf "$WORK/site"
    mkdir -p "$WORK/site"
    nginx_serve "$WORK/site" "$WORK"
    root_path="$("$MAKE_SITE" "$WORK/site" "127.0.0.1:$NGINX_PORT" "$pages")"
    files="$(find "$WORK/site" -type f | wc -l)"
    echo "site of $pages pages: $files files, $(du -sm "$WORK/site" | cut -f1) MB"
    for run in $(seq 1 "$RUNS"); do
        rm -rf "$WORK/books"
        load="$(cut -d' ' -f1 /proc/loadavg)"
        /usr/bin/time -f '%e %U %S %M' -o "$WORK/time" \
            "$CLI" --quiet --mode 2 --threads 10 --output "$OUTPUT" \
            "http://127.0.0.1:$NGINX_PORT$root_path" "$WORK/books/scale/scale.job" \
            >"$WORK/log" 2>&1 || echo "crawl_scale: lumetta-cli ended with status $?" >&2
        read -r wall user sys rss < <(tail -n 1 "$WORK/time")
        got="$(find "$WORK/books" -type f ! -name '*.job' ! -name '*.desktop' \
            ! -path '*/.lumetta*' ! -path '*_TXT_DIR*' | wc -l)"
        awk -v p="$pages" -v w="$wall" -v u="$user" -v s="$sys" -v r="$rss" -v g="$got" -v l="$load" \
            -v run="$run" 'BEGIN {
                printf "  run %d: %d files, wall %.2f s (%.3f s per 1000 pages), cpu %.2f s (%.3f s per 1000 pages), peak rss %.1f MB, load %s\n",
                    run, g, w, w * 1000 / p, u + s, (u + s) * 1000 / p, r / 1024, l }'
    done
    nginx_stop
done
