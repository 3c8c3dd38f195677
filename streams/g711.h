// G.711 mu-law and A-law: one code byte per 16-bit linear sample.
#pragma once
#include <cstdint>

extern "C" {
unsigned char linear2ulaw(int16_t sample);
unsigned char linear2alaw(int16_t sample);
int16_t ulaw2linear(unsigned char code);
int16_t alaw2linear(unsigned char code);
// n code bytes to n samples: the output bytes (2 n), 0 for n below 1.
int g711_ulaw_decode(const unsigned char *codes, int n, int16_t *out);
int g711_alaw_decode(const unsigned char *codes, int n, int16_t *out);
// n input bytes (n / 2 samples) to code bytes: their count.
int g711_ulaw_encode(const int16_t *in, int n, unsigned char *out);
int g711_alaw_encode(const int16_t *in, int n, unsigned char *out);
}
