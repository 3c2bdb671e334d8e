#!/usr/bin/env bash
# Makes the desktop program's help book, topics.chm, with the product's own
# pipeline: lumetta-serve serves the help pages on loopback, lumetta-cli
# mirrors them and compiles the book, and the book is copied to its place.
#
#   build_help_book.sh SERVE CLI HELP_FOLDER OUTPUT_CHM WORK_FOLDER
#
# WORK_FOLDER is emptied and used for the project and for a home of its own
# (HOME and the XDG folders point into it), so the build never reads or
# changes the settings or the download history of the user who builds.
# Every step is bounded; any failure ends the script with a message and a
# non-zero status, and OUTPUT_CHM is then left as it was.
set -euo pipefail

if [[ $# -ne 5 ]]; then
    echo "usage: build_help_book.sh SERVE CLI HELP_FOLDER OUTPUT_CHM WORK_FOLDER" >&2
    exit 2
fi
serve="$1"
cli="$2"
help_folder="$3"
output="$4"
work="$5"

fail() {
    echo "build_help_book: the help book was not made: $*" >&2
    exit 1
}

[[ -f "$help_folder/index.html" ]] || fail "no index.html in $help_folder"
[[ -x "$serve" ]] || fail "$serve is not a program"
[[ -x "$cli" ]] || fail "$cli is not a program"

rm -rf -- "$work"
mkdir -p -- "$work/home/.config" "$work/home/.local/share" "$work/home/.cache" "$work/book"
export HOME="$work/home"
export XDG_CONFIG_HOME="$work/home/.config"
export XDG_DATA_HOME="$work/home/.local/share"
export XDG_CACHE_HOME="$work/home/.cache"
unset LUMETTA_PROXY_PASSWORD http_proxy https_proxy HTTP_PROXY HTTPS_PROXY all_proxy ALL_PROXY

# The server prints its port and serves until its input closes, which
# happens when this script ends, however it ends; the trap makes sure.
coproc HELP_SERVER { exec timeout 300 "$serve" "$help_folder"; }
server_pid="$HELP_SERVER_PID"
trap 'kill "$server_pid" 2>/dev/null || true' EXIT
port=""
if ! read -r -t 20 -u "${HELP_SERVER[0]}" port || [[ ! "$port" =~ ^[0-9]+$ ]]; then
    fail "lumetta-serve did not start"
fi

log="$work/lumetta-cli.log"
rc=0
timeout 240 "$cli" --mode 2 --output chm --quiet \
    "http://127.0.0.1:$port/index.html" "$work/book/topics.job" >"$log" 2>&1 || rc=$?
if [[ $rc -ne 0 ]]; then
    cat "$log" >&2 || true
    fail "lumetta-cli ended with status $rc"
fi

book="$work/book/topics/topics_WEB_SRC/topics.chm"
[[ -s "$book" ]] || fail "lumetta-cli made no $book"
[[ "$(head -c 4 "$book")" == "ITSF" ]] || fail "$book is not a compiled help file"

mkdir -p -- "$(dirname -- "$output")"
cp -- "$book" "$output.tmp"
mv -f -- "$output.tmp" "$output"
echo "build_help_book: $output"
