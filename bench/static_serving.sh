#!/usr/bin/env bash
# Compares camcgi-host with nginx serving the same files over loopback: a 4 KiB static file
# and a generated page of the page tree. Each server runs on one core and wrk on another.
#
#   bench/static_serving.sh [BUILD_DIR]    (default build/bench; camcgi-host is built when missing)
#
# Environment: DURATION (seconds per run, 10), CONNECTIONS (wrk connections, 32),
# SERVER_CPU (2) and CLIENT_CPU (3).
#
# camcgi-host closes the connection after every reply, so nginx is measured twice: with the
# client asking to close (the same work per request) and with keep-alive (nginx at its best).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$top/build/bench}
duration=${DURATION:-10}
connections=${CONNECTIONS:-32}
server_cpu=${SERVER_CPU:-2}
client_cpu=${CLIENT_CPU:-3}

need=()
command -v nginx >/dev/null || [ -x /usr/sbin/nginx ] || need+=(nginx)
command -v wrk >/dev/null || need+=(wrk)
command -v taskset >/dev/null || need+=(util-linux)
command -v curl >/dev/null || need+=(curl)
if [ ${#need[@]} -gt 0 ]; then
  if [ "$(id -u)" -ne 0 ]; then
    echo "static_serving: missing ${need[*]}; install with: sudo apt-get install -y ${need[*]}" >&2
    exit 1
  fi
  echo "static_serving: installing ${need[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq "${need[@]}" >/dev/null
fi
nginx_bin=$(command -v nginx || echo /usr/sbin/nginx)

if [ ! -x "$build/camcgi-host" ]; then
  echo "static_serving: building camcgi-host in $build"
  cmake -S "$top" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCAMCGI_BENCH=OFF >"$build.log" 2>&1
  cmake --build "$build" -j "$(nproc)" --target camcgi-host >>"$build.log" 2>&1 ||
    { echo "static_serving: build failed, see $build.log" >&2; exit 1; }
fi

work=$(mktemp -d /tmp/camcgi-bench-XXXXXX)
host_pid=""
nginx_pid=""
cleanup() {
  set +e  # a server's exit status must not stop the clean-up before the files go
  [ -n "$host_pid" ] && kill "$host_pid" 2>/dev/null && wait "$host_pid" 2>/dev/null
  [ -n "$nginx_pid" ] && kill "$nginx_pid" 2>/dev/null && wait "$nginx_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
chmod 755 "$work"  # nginx's worker may run as another user

# A web root of its own: the project's templates and the 4 KiB file.
root=$work/root
mkdir -p "$root"
cp -r "$top/www" "$root/www"
mkdir -p "$root/www/js"
head -c 4096 /dev/zero | tr '\0' 'x' >"$root/www/js/bench4k.js"
chmod -R a+rX "$root"

taskset -c "$server_cpu" "$build/camcgi-host" --root "$root" --listen 127.0.0.1:0 --simulate \
  >"$work/host.out" 2>"$work/host.err" &
host_pid=$!
host_port=""
for _ in $(seq 100); do
  host_port=$(sed -n 's|^camcgi-host: listening on http://127.0.0.1:\([0-9]*\)$|\1|p' "$work/host.out" | head -n1)
  [ -n "$host_port" ] && break
  sleep 0.1
done
[ -n "$host_port" ] || { echo "static_serving: camcgi-host did not start:" >&2; cat "$work/host.err" >&2; exit 1; }
[ -f "$root/tmp/www/index.asp" ] ||
  { echo "static_serving: camcgi-host built no page tree ($root/tmp/www/index.asp missing)" >&2; exit 1; }

# A port nobody answers on.
nginx_port=""
for _ in $(seq 50); do
  p=$((20000 + RANDOM % 30000))
  if ! (exec 3<>"/dev/tcp/127.0.0.1/$p") 2>/dev/null; then nginx_port=$p; break; fi
done
[ -n "$nginx_port" ] || { echo "static_serving: no free port for nginx" >&2; exit 1; }
cat >"$work/nginx.conf" <<EOF
worker_processes 1;
daemon off;
pid $work/nginx.pid;
error_log $work/nginx-error.log warn;
events { worker_connections 4096; }
http {
    access_log off;
    sendfile on;
    tcp_nopush on;
    types { text/html html asp; text/javascript js; text/css css; image/png png; }
    default_type text/html;
    client_body_temp_path $work/nginx-body;
    proxy_temp_path $work/nginx-proxy;
    fastcgi_temp_path $work/nginx-fastcgi;
    uwsgi_temp_path $work/nginx-uwsgi;
    scgi_temp_path $work/nginx-scgi;
    server {
        listen 127.0.0.1:$nginx_port;
        root $root/tmp/www;
    }
}
EOF
taskset -c "$server_cpu" "$nginx_bin" -p "$work" -e "$work/nginx-error.log" -c "$work/nginx.conf" &
nginx_pid=$!
for _ in $(seq 100); do
  curl -s -o /dev/null "http://127.0.0.1:$nginx_port/js/bench4k.js" && break
  sleep 0.1
done

# Both servers must answer the same bytes before they are compared.
for path in /js/bench4k.js /index.asp; do
  a=$(curl -s "http://127.0.0.1:$host_port$path" | md5sum)
  b=$(curl -s "http://127.0.0.1:$nginx_port$path" | md5sum)
  [ "$a" = "$b" ] || { echo "static_serving: $path differs between the servers" >&2; exit 1; }
done

# Requests per second of one wrk run.
rate() {
  local url=$1; shift
  taskset -c "$client_cpu" wrk -t1 -c"$connections" -d"${duration}s" "$@" "$url" |
    awk '/^Requests\/sec:/ {print $2}'
}

printf '%-18s %14s %14s %8s %14s %8s\n' target camcgi-host nginx-close ratio nginx-keep ratio
for path in /js/bench4k.js /index.asp; do
  c=$(rate "http://127.0.0.1:$host_port$path" -H 'Connection: close')
  n=$(rate "http://127.0.0.1:$nginx_port$path" -H 'Connection: close')
  k=$(rate "http://127.0.0.1:$nginx_port$path")
  awk -v p="$path" -v c="$c" -v n="$n" -v k="$k" \
    'BEGIN { printf "%-18s %14.0f %14.0f %8.2f %14.0f %8.2f\n", p, c, n, c / n, k, c / k }'
done
echo "(requests per second, ${duration}s per run, $connections connections; ratio = camcgi-host / nginx)"
