#!/usr/bin/env bash
# The EPUB book of two sites, end to end with lumetta-cli: the realistic
# generated site (served by lumetta-serve) and a real documentation site
# from a Debian package (postgresql-doc-15 by default, served by nginx on
# loopback). For each: the whole job without a book and with the EPUB (the
# difference is the book's time), the peak memory of the EPUB run, the
# pages and files in the book and epubcheck's findings. When Calibre's
# ebook-convert is installed, it converts the same mirror's root page
# (--max-levels 10) and is measured the same way; without it that column
# is skipped.
#
#   bench/epub_bench.sh [PAGES [DOC_FOLDER]]   (run ./lumetta build first)
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="${LUMETTA_BUILD_DIR:-$ROOT/build}"
PAGES="${1:-500}"
DOCS="${2:-/usr/share/doc/postgresql-doc-15/html}"
CLI="$BUILD/src/cli/lumetta-cli"
EPUBCHECK=/usr/share/java/epubcheck.jar

EPUB_ALONE="$BUILD/bench/lumetta_epub_build_bench"
for tool in "$CLI" "$BUILD/src/cli/lumetta-serve" "$BUILD/bench/lumetta_make_site" "$EPUB_ALONE"; do
    if [[ ! -x "$tool" ]]; then
        echo "epub_bench: $tool not found; run ./lumetta build first" >&2
        exit 2
    fi
done
[[ -f "$EPUBCHECK" ]] || { echo "epub_bench: $EPUBCHECK missing (apt-get install epubcheck)" >&2; exit 2; }
[[ -x /usr/bin/time ]] || { echo "epub_bench: /usr/bin/time missing (apt-get install time)" >&2; exit 2; }
NGINX="$(command -v nginx || echo /usr/sbin/nginx)"

WORK="$(mktemp -d)"
PIDS=()
cleanup() {
    local pid
    for pid in "${PIDS[@]}"; do
        kill "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
    done
    if [[ "${KEEP:-0}" == 1 ]]; then echo "work folder kept: $WORK"; else rm -rf "$WORK"; fi
}
trap cleanup EXIT
export XDG_CONFIG_HOME="$WORK/config" XDG_DATA_HOME="$WORK/data" TMPDIR="$WORK"

now() { date +%s.%N; }
seconds() { awk "BEGIN { printf \"%.2f\", $2 - $1 }"; }
# Peak resident memory in MB from a /usr/bin/time -v report.
peak_mb() { awk -F: '/Maximum resident set size/ { printf "%.0f", $2 / 1024 }' "$1"; }
# "E errors, W warnings" from epubcheck's summary.
epubcheck_findings() {
    local out
    out="$(java -jar "$EPUBCHECK" "$1" 2>&1 || true)"
    local fatals errors warnings
    fatals="$(grep -c '^FATAL' <<<"$out" || true)"
    errors="$(grep -c '^ERROR' <<<"$out" || true)"
    warnings="$(grep -c '^WARNING' <<<"$out" || true)"
    echo "$fatals fatal, $errors errors, $warnings warnings"
    if [[ "${VERBOSE:-0}" == 1 ]]; then grep -E '^(FATAL|ERROR|WARNING)' <<<"$out" | sort | uniq -c | sort -rn | head -20 >&2; fi
}
# Content documents in a book: its .xhtml and .html entries but the
# navigation document and a generated title page, the parts of one page
# that a converter split ("x_split_000.html", "x_split_001.html") counted
# once.
book_pages() {
    python3 -c 'import re, sys, zipfile
names = zipfile.ZipFile(sys.argv[1]).namelist()
pages = {re.sub(r"_split_[0-9]+", "", n) for n in names if n.endswith((".xhtml", ".html"))}
print(len([n for n in pages if not n.endswith(("/nav.xhtml", "titlepage.xhtml"))]))' "$1"
}

# One site: URL and name; prints the rows of the table.
measure() {
    local url="$1" name="$2"
    local books="$WORK/books-$name"
    local start end plain epub
    start=$(now)
    "$CLI" --quiet --mode 2 --threads 10 --output none "$url" "$books-plain/$name.job"
    end=$(now)
    plain=$(seconds "$start" "$end")
    start=$(now)
    /usr/bin/time -v -o "$WORK/$name.time" \
        "$CLI" --quiet --mode 2 --threads 10 --output epub "$url" "$books/$name.job"
    end=$(now)
    epub=$(seconds "$start" "$end")
    local book="$books/$name/${name}_WEB_SRC/$name.epub"
    local mirror="$books/$name/${name}_WEB_SRC"
    echo "$name: lumetta-cli"
    echo "  whole job without a book (s): $plain"
    echo "  whole job with the EPUB (s):  $epub"
    echo "  the EPUB's share (s):         $(awk "BEGIN { printf \"%.2f\", $epub - $plain }")"
    /usr/bin/time -v -o "$WORK/$name-alone.time" "$EPUB_ALONE" "$books/$name/${name}_WEB_SRC/$name.job" 3 \
        >"$WORK/$name-alone.txt"
    echo "  the EPUB alone, best of 3 (s): $(sed -E 's/.*best of 3: ([0-9.]+) s.*/\1/' "$WORK/$name-alone.txt")"
    echo "  peak memory of it (MB):       $(peak_mb "$WORK/$name-alone.time")"
    echo "  peak memory of the run (MB):  $(peak_mb "$WORK/$name.time")"
    echo "  mirror size (MB):             $(du -sm "$mirror" | cut -f1)"
    echo "  pages in the book:            $(book_pages "$book")"
    echo "  book size (bytes):            $(stat -c %s "$book")"
    echo "  epubcheck:                    $(epubcheck_findings "$book")"
    if command -v ebook-convert >/dev/null; then
        local root="$mirror/127.0.0.1/$3"
        local peer="$WORK/$name-peer.epub"
        start=$(now)
        /usr/bin/time -v -o "$WORK/$name-peer.time" \
            ebook-convert "$root" "$peer" --max-levels 10 >/dev/null 2>&1 || true
        end=$(now)
        echo "$name: ebook-convert --max-levels 10 of the same mirror's root page"
        echo "  time (s):                     $(seconds "$start" "$end")"
        echo "  peak memory (MB):             $(peak_mb "$WORK/$name-peer.time")"
        if [[ -f "$peer" ]]; then
            echo "  pages in the book:            $(book_pages "$peer")"
            echo "  epubcheck:                    $(epubcheck_findings "$peer")"
        else
            echo "  wrote no book"
        fi
    else
        echo "$name: ebook-convert not installed (Debian package calibre): no comparison"
    fi
}

# The realistic generated site.
mkdir -p "$WORK/site"
coproc SERVER { "$BUILD/src/cli/lumetta-serve" "$WORK/site"; }
PIDS+=("$SERVER_PID")
read -r PORT <&"${SERVER[0]}"
PORT="${PORT//[^0-9]/}"
ROOT_PATH="$("$BUILD/bench/lumetta_make_site" "$WORK/site" "127.0.0.1:$PORT" "$PAGES")"
echo "generated site: $PAGES pages"
measure "http://127.0.0.1:$PORT$ROOT_PATH" generated "${ROOT_PATH#/}"

# The documentation site, when it is there.
if [[ ! -f "$DOCS/index.html" || ! -x "$NGINX" ]]; then
    echo "documentation site: $DOCS/index.html or nginx missing: skipped"
    exit 0
fi
free_port() {
    local port
    for _ in $(seq 1 50); do
        port=$((20000 + RANDOM % 40000))
        if ! (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; then echo "$port"; return 0; fi
    done
    return 1
}
DOC_PORT="$(free_port)"
mkdir -p "$WORK/nginx"
cat >"$WORK/nginx/nginx.conf" <<CONF
worker_processes 1;
daemon off;
pid $WORK/nginx/nginx.pid;
error_log $WORK/nginx/error.log;
events { worker_connections 256; }
http {
    include /etc/nginx/mime.types;
    default_type application/octet-stream;
    access_log off;
    client_body_temp_path $WORK/nginx/body;
    proxy_temp_path $WORK/nginx/proxy;
    fastcgi_temp_path $WORK/nginx/fastcgi;
    uwsgi_temp_path $WORK/nginx/uwsgi;
    scgi_temp_path $WORK/nginx/scgi;
    server { listen 127.0.0.1:$DOC_PORT; root $DOCS; index index.html; }
}
CONF
"$NGINX" -e "$WORK/nginx/error.log" -p "$WORK/nginx" -c "$WORK/nginx/nginx.conf" &
PIDS+=("$!")
for _ in $(seq 1 100); do
    (exec 3<>"/dev/tcp/127.0.0.1/$DOC_PORT") 2>/dev/null && break
    sleep 0.1
done
echo "documentation site: $DOCS ($(find "$DOCS" -name '*.html' | wc -l) pages)"
measure "http://127.0.0.1:$DOC_PORT/index.html" docs index.html
