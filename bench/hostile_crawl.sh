#!/usr/bin/env bash
# The full hostile crawl: lumetta-cli with 10 workers against the hostile
# test site (tests/support/hostile_http_server.h) on loopback: a 10 000-page
# chain, answers that drip, stall, reset, never end, lie about their length,
# smuggle responses, inflate to a gigabyte, loop and chain redirects, break
# their headers, speak HTTP/0.9, and links that try to leave the mirror.
#
#     bench/hostile_crawl.sh [lumetta-cli options]
#
# The crawl runs with --max-file-size 20 (MB), so the endless bodies end
# after 20 MB each; a file-size limit turns the other limits on, so the
# URL and total-size limits are set far above what the site holds. Options
# given after these (another --max-file-size) win.
#
# Checks that the crawl ends by itself (within 15 minutes), that every
# normal page is mirrored, that no partial file ("#.part") is left, that no
# smuggled answer was saved, that nothing was written outside the project
# folder (the listing of the folder that holds it, before and after), and
# that the peak memory (/usr/bin/time -v) stays under 300 MB. Prints the
# figures; exits 1 when a check fails.
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD_DIR="${LUMETTA_BUILD_DIR:-$ROOT/build}"
LIMIT_SECONDS=900
MAX_RSS_KB=$((300 * 1024))

if [[ ! -f "$BUILD_DIR/build.ninja" ]]; then
    "$ROOT/lumetta" build >&2
fi
cmake --build "$BUILD_DIR" --target lumetta-cli lumetta-hostile-server >&2
cli="$BUILD_DIR/src/cli/lumetta-cli"
server="$BUILD_DIR/tests/support/lumetta-hostile-server"
if [[ ! -x /usr/bin/time ]]; then
    echo "hostile_crawl: /usr/bin/time is missing (apt-get install time)" >&2
    exit 1
fi

work="$(mktemp -d "${TMPDIR:-/tmp}/lumetta-hostile-XXXXXX")"
parent="$work/books"
mkdir -p "$parent" "$work/config" "$work/data"
export XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data" TMPDIR="$work"

coproc HOSTILE { exec "$server" full "$work/normal-paths.txt"; }
server_pid="$HOSTILE_PID"
cleanup() {
    kill "$server_pid" 2>/dev/null || true
    rm -rf -- "$work"
}
trap cleanup EXIT
port=""
if ! read -r -t 120 -u "${HOSTILE[0]}" port || [[ ! "$port" =~ ^[0-9]+$ ]]; then
    echo "hostile_crawl: the hostile server did not start" >&2
    exit 1
fi

listing() { (cd "$1" && find . -mindepth 1 -maxdepth 1 | LC_ALL=C sort); }
before="$(listing "$parent")"

echo "hostile_crawl: crawling http://127.0.0.1:$port/index.html with 10 workers"
start=$(date +%s)
rc=0
/usr/bin/time -v -o "$work/time.txt" timeout -s KILL "$LIMIT_SECONDS" \
    "$cli" --mode 2 --threads 10 --output none --max-file-size 20 --max-files 1000000 \
    --max-size 100000 "$@" \
    "http://127.0.0.1:$port/index.html" "$parent/hostile.job" \
    >"$work/cli-out.txt" 2>"$work/cli-err.txt" || rc=$?
seconds=$(($(date +%s) - start))

failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

project="$parent/hostile"
mirror="$project/hostile_WEB_SRC"
if [[ $rc -eq 137 ]] || grep -q "Command terminated by signal 9" "$work/time.txt"; then
    fail "the crawl did not end within $LIMIT_SECONDS s"
elif [[ $rc -ne 0 ]]; then
    fail "lumetta-cli exited with $rc"
fi

missing=0
while read -r path; do
    [[ -f "$mirror/127.0.0.1$path" ]] || missing=$((missing + 1))
done <"$work/normal-paths.txt"
normal=$(wc -l <"$work/normal-paths.txt")
[[ $missing -eq 0 ]] || fail "$missing of $normal normal pages and images are not mirrored"

partial=$(find "$work" -name '*#.part' | wc -l)
[[ $partial -eq 0 ]] || fail "$partial partial files left"

smuggled=$(grep -rl --binary-files=text SMUGGLED-ANSWER "$project" 2>/dev/null | wc -l || true)
[[ $smuggled -eq 0 ]] || fail "$smuggled files hold a smuggled answer"

after="$(listing "$parent")"
expected="$(printf '%s\n./hostile\n' "$before" | sed '/^$/d' | LC_ALL=C sort)"
[[ "$after" == "$expected" ]] || fail "the folder of the project changed: $(echo "$after" | tr '\n' ' ')"
outside=$(find "$work" -name 'escape-*' -not -path "$project/*" | wc -l)
[[ $outside -eq 0 ]] || fail "$outside escaping links were written outside the project"

rss_kb=$(sed -n 's/^[[:space:]]*Maximum resident set size (kbytes): //p' "$work/time.txt")
[[ -n "$rss_kb" && $rss_kb -lt $MAX_RSS_KB ]] || fail "peak memory ${rss_kb:-?} KB is not under $MAX_RSS_KB KB"

files=$(find "$mirror" -type f | wc -l)
bytes=$(du -sb "$mirror" | cut -f1)
failed_urls=0
[[ -f "$mirror/failed.txt" ]] && failed_urls=$(wc -l <"$mirror/failed.txt")

echo "hostile_crawl: exit status $rc after $seconds s"
echo "hostile_crawl: summary: $(grep -h 'Finished\|Nothing\|Cancelled' "$work/cli-out.txt" "$work/cli-err.txt" | tail -1)"
echo "hostile_crawl: $files files ($bytes bytes) in the mirror, $normal normal pages and images all checked, $failed_urls URLs given up"
echo "hostile_crawl: peak memory $((rss_kb / 1024)) MB"
if [[ -f "$mirror/failed.txt" ]]; then
    echo "hostile_crawl: given up, by reason:"
    awk '{print $NF}' "$mirror/failed.txt" | sort | uniq -c | sed 's/^/    /'
fi
if [[ $failures -ne 0 ]]; then
    echo "hostile_crawl: $failures checks failed"
    exit 1
fi
echo "hostile_crawl: every check passed"
