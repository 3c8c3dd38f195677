#!/usr/bin/env bash
# Measures recording playback through camcgi-host over loopback: curl's throughput fetching a
# 200 MB recording through playmp4.cgi, and wrk's rate of "bytes=0-1" probes (a player's first
# request) on it.
#
#   bench/playback.sh [BUILD_DIR]    (default build/bench; camcgi-host is built when missing)
#
# Environment: DURATION (seconds of the wrk run, 10), CONNECTIONS (wrk connections, 16),
# SIZE_MB (the recording's size, 200).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$top/build/bench}
duration=${DURATION:-10}
connections=${CONNECTIONS:-16}
size_mb=${SIZE_MB:-200}

for tool in curl wrk; do
  command -v "$tool" >/dev/null || { echo "playback: $tool missing (scripts/setup installs it)" >&2; exit 1; }
done
if [ ! -x "$build/camcgi-host" ]; then
  echo "playback: building camcgi-host in $build"
  cmake -S "$top" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCAMCGI_BENCH=OFF -DCAMCGI_TESTS=OFF >"$build.log" 2>&1
  cmake --build "$build" -j "${JOBS:-$(nproc)}" --target camcgi-host >>"$build.log" 2>&1 ||
    { echo "playback: build failed, see $build.log" >&2; exit 1; }
fi

work=$(mktemp -d /tmp/camcgi-playback-XXXXXX)
host_pid=""
cleanup() {
  set +e
  [ -n "$host_pid" ] && kill "$host_pid" 2>/dev/null && wait "$host_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

root=$work/root
mkdir -p "$root/mnt/sd/20240101"
clip=$root/mnt/sd/20240101/20240101_120000.mp4
head -c "$((size_mb * 1000 * 1000))" /dev/urandom >"$clip"

"$build/camcgi-host" --root "$root" --listen 127.0.0.1:0 --simulate --set user.username=admin \
  --set user.password=admin --set user.group=administrator --set user.ptzcontrol=ptz \
  >"$work/host.out" 2>"$work/host.err" &
host_pid=$!
port=""
for _ in $(seq 100); do
  port=$(sed -n 's|^camcgi-host: listening on http://127.0.0.1:\([0-9]*\)$|\1|p' "$work/host.out" | head -n1)
  [ -n "$port" ] && break
  sleep 0.1
done
[ -n "$port" ] || { echo "playback: camcgi-host did not start:" >&2; cat "$work/host.err" >&2; exit 1; }
url="http://127.0.0.1:$port/playmp4.cgi?recordingid=20240101_120000.mp4"

# The bytes must be the recording's before they are timed.
[ "$(curl -s -u admin:admin "$url" | md5sum)" = "$(md5sum <"$clip")" ] ||
  { echo "playback: playmp4.cgi does not send the recording" >&2; exit 1; }
for run in 1 2 3; do
  curl -s -u admin:admin -o /dev/null -w "curl whole recording, run $run: %{size_download} bytes in %{time_total} s, %{speed_download} bytes/s\n" "$url"
done
echo "wrk: Range bytes=0-1 probes, $connections connections, ${duration}s"
wrk -t 2 -c "$connections" -d "${duration}s" -H "Authorization: Basic YWRtaW46YWRtaW4=" -H "Range: bytes=0-1" "$url"
