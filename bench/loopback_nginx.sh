# Sourced by the benchmarks that serve a folder with nginx on loopback.
#
#   bench_install PACKAGE...   installs the first Debian package of the list
#                              that apt-get can install (sudo when not root)
#   nginx_serve FOLDER WORK    starts nginx (a child of the script) serving
#                              FOLDER on a free port of 127.0.0.1, with its
#                              files under WORK/nginx; sets NGINX_PORT and
#                              NGINX_PID; nginx_stop stops it.

bench_install() {
    local sudo=()
    [[ "$(id -u)" -ne 0 ]] && sudo=(sudo)
    echo "bench: installing $1" >&2
    export DEBIAN_FRONTEND=noninteractive
    "${sudo[@]}" apt-get update -q >/dev/null
    local package
    for package in "$@"; do
        if "${sudo[@]}" apt-get install -y -q --no-install-recommends "$package" >/dev/null; then
            return 0
        fi
    done
    echo "bench: cannot install $*" >&2
    exit 2
}

# A port nothing listens on.
free_port() {
    local port
    for _ in $(seq 1 50); do
        port=$((20000 + RANDOM % 40000))
        if ! (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; then
            echo "$port"
            return 0
        fi
    done
    return 1
}

NGINX_PID=""
NGINX_PORT=""

nginx_serve() { # nginx_serve FOLDER WORK
    local docs="$1" work="$2"
    command -v nginx >/dev/null || [[ -x /usr/sbin/nginx ]] || bench_install nginx-light nginx
    local nginx
    nginx="$(command -v nginx || echo /usr/sbin/nginx)"
    NGINX_PORT="$(free_port)"
    mkdir -p "$work/nginx"
    cat >"$work/nginx/nginx.conf" <<CONF
worker_processes 1;
daemon off;
pid $work/nginx/nginx.pid;
error_log $work/nginx/error.log;
events { worker_connections 1024; }
http {
    include /etc/nginx/mime.types;
    default_type application/octet-stream;
    access_log off;
    client_body_temp_path $work/nginx/body;
    proxy_temp_path $work/nginx/proxy;
    fastcgi_temp_path $work/nginx/fastcgi;
    uwsgi_temp_path $work/nginx/uwsgi;
    scgi_temp_path $work/nginx/scgi;
    server {
        listen 127.0.0.1:$NGINX_PORT;
        root $docs;
        index index.html;
    }
}
CONF
    "$nginx" -e "$work/nginx/error.log" -p "$work/nginx" -c "$work/nginx/nginx.conf" &
    NGINX_PID=$!
    for _ in $(seq 1 100); do
        (exec 3<>"/dev/tcp/127.0.0.1/$NGINX_PORT") 2>/dev/null && return 0
        sleep 0.1
    done
    echo "bench: nginx did not start:" >&2
    cat "$work/nginx/error.log" >&2
    exit 2
}

nginx_stop() {
    if [[ -n "$NGINX_PID" ]]; then
        kill "$NGINX_PID" 2>/dev/null || true
        wait "$NGINX_PID" 2>/dev/null || true
        NGINX_PID=""
    fi
}
