// ITU-T G.726 ADPCM at 16, 24, 32 and 40 kbit/s (2 to 5 bits per sample), on 16-bit linear
// samples, with code words packed most significant bit first.
#pragma once
#include <cstdint>

struct G726Rate;

// One coder's adaptive state, allocated by the caller and set up by g726_init.
struct G726State {
    int bits = 0;                     // per code word
    const G726Rate *rate = nullptr;   // the rate's tables
    int yl = 0, yu = 0;               // slow and fast step-size scale factors
    int dms = 0, dml = 0, ap = 0;     // speed control
    int a[2] = {};                    // pole predictor coefficients
    int b[6] = {};                    // zero predictor coefficients
    int pk[2] = {};                   // signs of the last two partial signals
    int dq[6] = {};                   // past quantised differences, floating format
    int sr[2] = {};                   // past reconstructed signals, floating format
    int td = 0;                       // tone detected
    // The encoder's bits not yet written out, carried from one g726_encode_ex to the next.
    uint32_t out_bits = 0;
    int out_count = 0;
};

extern "C" {
// 0, or -1 for a bit rate other than 16,000, 24,000, 32,000 or 40,000.
int g726_init(G726State *state, int bit_rate);
int g726_encode(G726State *state, int16_t sample);
int16_t g726_decode(G726State *state, int code);
// Encodes n input bytes (n / 2 samples): code bytes written.
int g726_encode_ex(G726State *state, const int16_t *in, int n, unsigned char *out);
// Decodes n code bytes, dropping bits left over at the end: 2 x samples written.
int g726_decode_ex(G726State *state, const unsigned char *codes, int n, int16_t *out);
int g726_cleanup(G726State *state);
}
