#!/bin/sh
# Made once with Debian's ffmpeg: three one-second H.264 MPEG-TS segments of a test picture,
# which the simulated HLS recorder writes in turn.
set -e
cd "$(dirname "$0")"
for n in 0 1 2; do
    ffmpeg -v error -y -f lavfi -i "testsrc=duration=1:size=160x120:rate=10" -vf "hue=h=$((n * 120))" \
        -c:v libx264 -preset veryfast -pix_fmt yuv420p -g 10 -bsf:v h264_mp4toannexb -f mpegts "segment$n.ts"
done
