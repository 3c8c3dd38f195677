#!/usr/bin/env bash
# Compares camcgi-host with nginx and lighttpd serving the same files over loopback, every
# request with "Connection: close": a 4 KiB static file, a generated page of the page tree, a
# 64 KiB and a 1 MiB file. Each server runs pinned to a core of its own and wrk (two threads) to two
# more; the servers take turns, every target twice, so load from elsewhere on the machine
# falls on all of them alike. Prints requests per second, the CPU time each server spent per
# request (user and system, all its threads and processes), their medians over the rounds and
# the ratios to nginx that camcgi-host aims at: 4 KiB and 64 KiB at 0.8 of nginx's rate or more,
# the page at 0.6 or more, and the 1 MiB file at 1.5 times nginx's CPU a request or less.
#
#   bench/static_serving.sh [BUILD_DIR]    (default build/bench; camcgi-host is built when missing)
#
# Environment: DURATION (seconds per run, 10), CONNECTIONS (wrk connections, 32), ROUNDS (3),
# HOST_CPU (2), NGINX_CPU (3), LIGHTTPD_CPU (4) and CLIENT_CPUS (5,6).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$top/build/bench}
duration=${DURATION:-10}
connections=${CONNECTIONS:-32}
rounds=${ROUNDS:-3}
host_cpu=${HOST_CPU:-2}
nginx_cpu=${NGINX_CPU:-3}
lighttpd_cpu=${LIGHTTPD_CPU:-4}
client_cpus=${CLIENT_CPUS:-5,6}

need=()
command -v nginx >/dev/null || [ -x /usr/sbin/nginx ] || need+=(nginx-light)
command -v lighttpd >/dev/null || [ -x /usr/sbin/lighttpd ] || need+=(lighttpd)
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
  # The packages start their own services on port 80; only our instances are measured.
  service nginx stop >/dev/null 2>&1 || true
  service lighttpd stop >/dev/null 2>&1 || true
fi
nginx_bin=$(command -v nginx || echo /usr/sbin/nginx)
lighttpd_bin=$(command -v lighttpd || echo /usr/sbin/lighttpd)

if [ ! -x "$build/camcgi-host" ]; then
  echo "static_serving: building camcgi-host in $build"
  mkdir -p "$build"
  cmake -S "$top" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCAMCGI_BENCH=OFF -DCAMCGI_TESTS=OFF >"$build.log" 2>&1
  cmake --build "$build" -j "${JOBS:-$(nproc)}" --target camcgi-host >>"$build.log" 2>&1 ||
    { echo "static_serving: build failed, see $build.log" >&2; exit 1; }
fi

work=$(mktemp -d /tmp/camcgi-bench-XXXXXX)
pids=()
cleanup() {
  set +e  # a server's exit status must not stop the clean-up before the files go
  for pid in "${pids[@]}"; do
    kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null
  done
  rm -rf "$work"
}
trap cleanup EXIT
chmod 755 "$work"  # a server's worker may run as another user

# A web root of its own: the project's templates, the 4 KiB and the 64 KiB file.
root=$work/root
mkdir -p "$root"
cp -r "$top/www" "$root/www"
mkdir -p "$root/www/js"
head -c 4096 /dev/zero | tr '\0' 'x' >"$root/www/js/bench4k.js"
head -c 65536 /dev/zero | tr '\0' 'y' >"$root/www/js/bench64k.js"
head -c 1048576 /dev/zero | tr '\0' 'z' >"$root/www/js/bench1m.js"
chmod -R a+rX "$root"
targets=(/js/bench4k.js /index.asp /js/bench64k.js /js/bench1m.js)

# A port nobody answers on, below the ephemeral ports wrk's connections take.
free_port() {
  local p
  for _ in $(seq 50); do
    p=$((20000 + RANDOM % 12000))
    if ! (exec 3<>"/dev/tcp/127.0.0.1/$p") 2>/dev/null; then echo "$p"; return; fi
  done
  echo "static_serving: no free port" >&2
  exit 1
}

wait_for() {
  for _ in $(seq 100); do
    curl -s -o /dev/null "http://127.0.0.1:$1/js/bench4k.js" && return 0
    sleep 0.1
  done
  echo "static_serving: nothing answers on port $1" >&2
  exit 1
}

taskset -c "$host_cpu" "$build/camcgi-host" --root "$root" --listen 127.0.0.1:0 --simulate \
  >"$work/host.out" 2>"$work/host.err" &
host_pid=$!
pids+=("$host_pid")
host_port=""
for _ in $(seq 100); do
  host_port=$(sed -n 's|^camcgi-host: listening on http://127.0.0.1:\([0-9]*\)$|\1|p' "$work/host.out" | head -n1)
  [ -n "$host_port" ] && break
  sleep 0.1
done
[ -n "$host_port" ] || { echo "static_serving: camcgi-host did not start:" >&2; cat "$work/host.err" >&2; exit 1; }
[ -f "$root/tmp/www/index.asp" ] ||
  { echo "static_serving: camcgi-host built no page tree ($root/tmp/www/index.asp missing)" >&2; exit 1; }

nginx_port=$(free_port)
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
taskset -c "$nginx_cpu" "$nginx_bin" -p "$work" -e "$work/nginx-error.log" -c "$work/nginx.conf" &
nginx_pid=$!
pids+=("$nginx_pid")
wait_for "$nginx_port"

lighttpd_port=$(free_port)
cat >"$work/lighttpd.conf" <<EOF
server.document-root = "$root/tmp/www"
server.bind = "127.0.0.1"
server.port = $lighttpd_port
server.pid-file = "$work/lighttpd.pid"
server.errorlog = "$work/lighttpd-error.log"
server.modules = ( "mod_staticfile" )
mimetype.assign = ( ".js" => "text/javascript", ".asp" => "text/html", ".css" => "text/css", ".png" => "image/png" )
EOF
taskset -c "$lighttpd_cpu" "$lighttpd_bin" -D -f "$work/lighttpd.conf" &
lighttpd_pid=$!
pids+=("$lighttpd_pid")
wait_for "$lighttpd_port"

servers=(camcgi-host nginx lighttpd)
declare -A port=([camcgi-host]=$host_port [nginx]=$nginx_port [lighttpd]=$lighttpd_port)
declare -A pid=([camcgi-host]=$host_pid [nginx]=$nginx_pid [lighttpd]=$lighttpd_pid)

# Every server must answer the same bytes before they are compared.
for path in "${targets[@]}"; do
  want=$(curl -s "http://127.0.0.1:$host_port$path" | md5sum)
  for s in nginx lighttpd; do
    got=$(curl -s "http://127.0.0.1:${port[$s]}$path" | md5sum)
    [ "$want" = "$got" ] || { echo "static_serving: $path differs between camcgi-host and $s" >&2; exit 1; }
  done
done

# CPU clock ticks (user and system) of a process and its children, threads included.
ticks() {
  local total=0 p
  for p in "$1" $(ps --ppid "$1" -o pid= 2>/dev/null); do
    [ -r "/proc/$p/stat" ] || continue
    total=$((total + $(awk '{ sub(/^.*\) /, ""); print $12 + $13 }' "/proc/$p/stat")))
  done
  echo "$total"
}
hz=$(getconf CLK_TCK)

# One wrk run: "requests_per_second cpu_microseconds_per_request".
run() {
  local server=$1 path=$2 before after out requests rate
  before=$(ticks "${pid[$server]}")
  out=$(taskset -c "$client_cpus" wrk -t2 -c"$connections" -d"${duration}s" -H 'Connection: close' \
        "http://127.0.0.1:${port[$server]}$path")
  after=$(ticks "${pid[$server]}")
  requests=$(awk '/requests in/ {print $1}' <<<"$out")
  rate=$(awk '/^Requests\/sec:/ {print $2}' <<<"$out")
  if grep -q 'Non-2xx' <<<"$out"; then
    echo "static_serving: $server answered $path with errors:" >&2
    echo "$out" >&2
    exit 1
  fi
  awk -v r="$rate" -v n="$requests" -v t=$((after - before)) -v hz="$hz" \
    'BEGIN { printf "%.0f %.1f\n", r, (n > 0 ? t / hz * 1e6 / n : 0) }'
}

echo "static_serving: ${duration}s per run, wrk -t2 -c$connections, Connection: close; camcgi-host on CPU $host_cpu," \
     "nginx on $nginx_cpu, lighttpd on $lighttpd_cpu, wrk on $client_cpus; load average $(cut -d' ' -f1-3 /proc/loadavg)"
printf '%-16s %-6s %-12s %12s %12s\n' target round server 'requests/s' 'CPU us/req'
declare -A rates cpus
for path in "${targets[@]}"; do
  for round in $(seq "$rounds"); do
    for s in "${servers[@]}"; do
      result=$(run "$s" "$path") || exit 1
      read -r rate cpu <<<"$result"
      printf '%-16s %-6s %-12s %12s %12s\n' "$path" "$round" "$s" "$rate" "$cpu"
      rates[$path,$s]="${rates[$path,$s]:-} $rate"
      cpus[$path,$s]="${cpus[$path,$s]:-} $cpu"
    done
  done
done

median() { tr ' ' '\n' <<<"$1" | grep -v '^$' | sort -g | awk '{ v[NR] = $1 } END { print (NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2) }'; }
# What camcgi-host aims at against nginx: "rate MIN" or "cpu MAX".
declare -A goal=([/js/bench4k.js]="rate 0.8" [/js/bench64k.js]="rate 0.8" [/index.asp]="rate 0.6" [/js/bench1m.js]="cpu 1.5")

echo
printf '%-16s %12s %12s %12s %10s %10s %10s %10s %11s  %s\n' target host-req/s nginx-req/s lighttpd-req/s \
  '/nginx' '/lighttpd' 'host-CPU' 'nginx-CPU' 'CPU/nginx' goal
for path in "${targets[@]}"; do
  h=$(median "${rates[$path,camcgi-host]}") g=$(median "${rates[$path,nginx]}") l=$(median "${rates[$path,lighttpd]}")
  hc=$(median "${cpus[$path,camcgi-host]}") gc=$(median "${cpus[$path,nginx]}") lc=$(median "${cpus[$path,lighttpd]}")
  read -r kind limit <<<"${goal[$path]}"
  awk -v p="$path" -v h="$h" -v g="$g" -v l="$l" -v hc="$hc" -v gc="$gc" -v lc="$lc" -v kind="$kind" -v limit="$limit" \
    'BEGIN { r = h / g; c = (gc > 0 ? hc / gc : 0)
             met = (kind == "rate" ? r >= limit : c <= limit)
             printf "%-16s %12.0f %12.0f %12.0f %10.2f %10.2f %9.1fus %9.1fus %10.2fx  %s %s %s (lighttpd %.1fus)\n",
             p, h, g, l, r, h / l, hc, gc, c, (kind == "rate" ? "/nginx >=" : "CPU/nginx <="), limit,
             (met ? "met" : "NOT MET"), lc }'
done
echo "(median of $rounds rounds; /nginx and /lighttpd: camcgi-host's requests per second over theirs;" \
     "CPU: user and system time per request)"
