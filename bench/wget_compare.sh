#!/usr/bin/env bash
# lumetta-cli against wget on the same sites, measured pair by pair in one
# run: wall time, CPU (user + system), CPU per file, peak memory, and what
# text output costs.
#
#   bench/wget_compare.sh [RUNS]        (default 3; run ./lumetta build first)
#
# Two sites, each served by nginx on a free loopback port (a child of this
# script, stopped at exit):
#   - the realistic generated site (bench/lumetta_make_site) of PAGES pages
#     (default 5000);
#   - a real documentation site, DOCS (default
#     /usr/share/doc/postgresql-doc-15/html, from the Debian package
#     postgresql-doc-15).
# Each run crawls each site three times, one after the other:
#   lumetta-cli --mode 2 --threads 10 --output none
#   lumetta-cli --mode 2 --threads 10 --output text
#   wget -r -l inf -np -p -k -E
# under /usr/bin/time, and prints one line per crawl with the load average
# seen when it started (the machine may be shared: compare the figures of one
# run, and look at the spread over runs). The summary gives the median of
# each figure and the ratios lumetta/wget (wall time, CPU per file) and
# text/none. Missing packages (nginx, wget, postgresql-doc-15) are installed
# with apt-get. SKIP_DOCS=1 leaves the documentation site out, SKIP_WGET=1
# leaves wget out; KEEP=1 keeps the work folder.
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="${LUMETTA_BUILD_DIR:-$ROOT/build}"
RUNS="${1:-3}"
PAGES="${PAGES:-5000}"
THREADS="${THREADS:-10}"
DOCS="${DOCS:-/usr/share/doc/postgresql-doc-15/html}"
CLI="$BUILD/src/cli/lumetta-cli"
MAKE_SITE="$BUILD/bench/lumetta_make_site"
# shellcheck source=bench/loopback_nginx.sh
source "$ROOT/bench/loopback_nginx.sh"

for tool in "$CLI" "$MAKE_SITE"; do
    if [[ ! -x "$tool" ]]; then
        echo "wget_compare: $tool not found; run ./lumetta build first" >&2
        exit 2
    fi
done
[[ -x /usr/bin/time ]] || bench_install time
command -v wget >/dev/null || bench_install wget
if [[ "${SKIP_DOCS:-0}" != 1 && ! -f "$DOCS/index.html" ]]; then
    bench_install postgresql-doc-15
fi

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

# Files a crawl left in FOLDER: the mirror only (no job file, shortcut,
# book or records of the job).
mirror_files() {
    [[ -d "$1" ]] || { echo 0; return; }
    find "$1" -type f ! -name '*.job' ! -name '*.desktop' ! -name '*.chm' \
        ! -path '*/.lumetta*' ! -path '*_TXT_DIR*' | wc -l
}

RESULTS="$WORK/results"
: >"$RESULTS"

# measure SITE TOOL OUTPUT_FOLDER COMMAND...: runs the command under
# /usr/bin/time and appends "SITE TOOL wall cpu files rss_kb load" to RESULTS.
measure() {
    local site="$1" tool="$2" out="$3"
    shift 3
    rm -rf "$out"
    local load
    load="$(cut -d' ' -f1 /proc/loadavg)"
    /usr/bin/time -f '%e %U %S %M' -o "$WORK/time" "$@" >"$WORK/log" 2>&1 || true
    local wall user sys rss files
    read -r wall user sys rss < <(tail -n 1 "$WORK/time")
    files="$(mirror_files "$out")"
    local cpu
    cpu="$(awk "BEGIN { printf \"%.2f\", $user + $sys }")"
    echo "$site $tool $wall $cpu $files $rss $load" >>"$RESULTS"
    awk -v s="$site" -v t="$tool" -v w="$wall" -v c="$cpu" -v f="$files" -v r="$rss" -v l="$load" \
        'BEGIN { printf "  %-6s %-14s wall %7.2f s  cpu %7.2f s  files %6d  cpu/file %6.3f ms  rss %5.0f MB  load %s\n",
                 s, t, w, c, f, (f > 0 ? c * 1000 / f : 0), r / 1024, l }'
}

crawl_site() { # crawl_site NAME URL
    local name="$1" url="$2" run
    for run in $(seq 1 "$RUNS"); do
        echo "$name, run $run:"
        measure "$name" lumetta-none "$WORK/books/none" \
            "$CLI" --quiet --mode 2 --threads "$THREADS" --output none "$url" "$WORK/books/none/none.job"
        measure "$name" lumetta-text "$WORK/books/text" \
            "$CLI" --quiet --mode 2 --threads "$THREADS" --output text "$url" "$WORK/books/text/text.job"
        if [[ "${SKIP_WGET:-0}" != 1 ]]; then
            measure "$name" wget "$WORK/wget" \
                wget -q -r -l inf -np -p -k -E -P "$WORK/wget" "$url"
        fi
        rm -rf "$WORK/books" "$WORK/wget"
    done
}

echo "machine: $(nproc) cores; load average at start: $(cut -d' ' -f1-3 /proc/loadavg)"
mkdir -p "$WORK/site"
nginx_serve "$WORK/site" "$WORK"
ROOT_PATH="$("$MAKE_SITE" "$WORK/site" "127.0.0.1:$NGINX_PORT" "$PAGES")"
echo "generated site: $PAGES pages, $(find "$WORK/site" -type f | wc -l) files," \
    "$(du -sm "$WORK/site" | cut -f1) MB"
crawl_site gen "http://127.0.0.1:$NGINX_PORT$ROOT_PATH"
nginx_stop

if [[ "${SKIP_DOCS:-0}" != 1 ]]; then
    nginx_serve "$DOCS" "$WORK"
    echo "documentation site: $DOCS, $(find "$DOCS" -type f | wc -l) files," \
        "$(du -smL "$DOCS" | cut -f1) MB"
    crawl_site docs "http://127.0.0.1:$NGINX_PORT/index.html"
    nginx_stop
fi

echo
echo "medians over $RUNS runs:"
awk '
function median(list,    n, i, j, t, a) {
    n = split(list, a, " ")
    for (i = 2; i <= n; i++) for (j = i; j > 1 && a[j - 1] + 0 > a[j] + 0; j--) { t = a[j]; a[j] = a[j - 1]; a[j - 1] = t }
    return n % 2 ? a[(n + 1) / 2] : (a[n / 2] + a[n / 2 + 1]) / 2
}
{ key = $1 " " $2; wall[key] = wall[key] " " $3; cpu[key] = cpu[key] " " $4;
  per[key] = per[key] " " ($5 > 0 ? $4 * 1000 / $5 : 0); files[key] = $5;
  rss[key] = rss[key] " " $6; sites[$1] = 1 }
END {
    for (s in sites) {
        for (t in wall) {
            split(t, k, " ")
            if (k[1] != s) continue
            printf "  %-6s %-14s wall %7.2f s  cpu %7.2f s  cpu/file %6.3f ms  files %6d  rss %5.0f MB\n",
                s, k[2], median(wall[t]), median(cpu[t]), median(per[t]), files[t], median(rss[t]) / 1024
        }
        n = s " lumetta-none"; x = s " lumetta-text"; g = s " wget"
        if (g in wall)
            printf "  %-6s lumetta/wget: wall %.2f, cpu per file %.2f\n", s,
                median(wall[n]) / median(wall[g]), median(per[n]) / median(per[g])
        printf "  %-6s text/none: wall %.2f\n", s, median(wall[x]) / median(wall[n])
    }
}' "$RESULTS"
