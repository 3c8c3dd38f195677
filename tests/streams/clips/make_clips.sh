#!/bin/sh
# Makes the talk-back test clips once with Debian's ffmpeg; the results are committed.
# A 440 Hz tone: 1 s of G.711 mu-law and ffmpeg's own decoding of it, and 2 s of AAC in ADTS
# at 8 kHz stereo and at 16 kHz, whose headers are then marked MPEG-2 (ID bit set), the
# ADTS form the camera's decoder reads.
set -eu
cd "$(dirname "$0")"
q="-hide_banner -loglevel error -y"
ffmpeg $q -f lavfi -i "sine=frequency=440:sample_rate=8000:duration=1" -af volume=2 -c:a pcm_mulaw -f mulaw tone.ulaw
ffmpeg $q -f mulaw -ar 8000 -ac 1 -i tone.ulaw -f s16le tone.ulaw.pcm
ffmpeg $q -f lavfi -i "sine=frequency=440:sample_rate=8000:duration=2" -ac 2 -c:a aac -b:a 32k -f adts tone8k_stereo.aac
ffmpeg $q -f lavfi -i "sine=frequency=440:sample_rate=16000:duration=2" -ac 2 -c:a aac -b:a 32k -f adts tone16k.aac
python3 - tone8k_stereo.aac tone16k.aac <<'PY'
import sys
for name in sys.argv[1:]:
    b = bytearray(open(name, "rb").read())
    at = 0
    while at + 7 <= len(b) and b[at] == 0xFF and b[at + 1] & 0xF0 == 0xF0:
        b[at + 1] |= 0x08
        at += (b[at + 3] & 3) << 11 | b[at + 4] << 3 | b[at + 5] >> 5
    assert at == len(b), name
    open(name, "wb").write(bytes(b))
PY
