#include "streams/g726.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

// Tables by quantiser magnitude |I|: decision levels (log-domain input, 1/128 units; |I| is the
// count of levels at or below it), reconstruction levels (1/128), scale-factor weights W (1/16)
// and speed-control weights F, as ITU-T G.726 gives them for each rate.
struct G726Rate {
    int bit_rate;
    int bits;
    int levels;  // magnitudes 0 .. levels - 1
    int decision[15];
    int reconstruct[16];
    int weight[16];
    int speed[16];
    int b_leak;  // zero predictor leak: 2^-b_leak
};

namespace {

constexpr int kMinusInfinity = -2048;

const G726Rate kRates[] = {
    {16000, 2, 2, {261}, {116, 365}, {-22, 439}, {0, 7}, 8},
    {24000, 3, 4, {8, 218, 331}, {kMinusInfinity, 135, 273, 373}, {-4, 30, 137, 582}, {0, 1, 2, 7}, 8},
    {32000, 4, 8, {-124, 80, 178, 246, 300, 349, 400},
     {kMinusInfinity, 4, 135, 213, 273, 323, 373, 425},
     {-12, 18, 41, 64, 112, 198, 355, 1122},
     {0, 0, 0, 1, 1, 1, 3, 7}, 8},
    {40000, 5, 16, {-122, -16, 68, 139, 198, 250, 298, 339, 378, 413, 445, 475, 502, 528, 553},
     {kMinusInfinity, -66, 28, 104, 169, 224, 274, 318, 358, 395, 429, 459, 488, 514, 539, 566},
     {14, 14, 24, 39, 40, 41, 58, 100, 141, 179, 219, 280, 358, 440, 529, 696},
     {0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 2, 3, 4, 5, 6, 6}, 9},
};

// Number of significant bits of a non-negative magnitude (0 for 0).
int bit_count(int magnitude)
{
    int n = 0;
    while (magnitude >> n)
        ++n;
    return n;
}

// The standard's 11-bit floating format: sign, 4-bit exponent, 6-bit mantissa.
int to_float(bool negative, int magnitude)
{
    int exp = bit_count(magnitude);
    int mant = magnitude == 0 ? 32 : (magnitude << 6) >> exp;
    return (negative ? 1 << 10 : 0) | exp << 6 | mant;
}

// A 16-bit two's-complement value as an int.
int wrap16(int v)
{
    return static_cast<int16_t>(static_cast<uint16_t>(v & 0xFFFF));
}

// A coefficient (2^-14 units) times a value in the floating format, as a 16-bit product.
int fmult(int coefficient, int value)
{
    bool a_negative = coefficient < 0;
    int a_mag = a_negative ? (-(coefficient >> 2)) & 8191 : coefficient >> 2;
    int a_exp = bit_count(a_mag);
    int a_mant = a_mag == 0 ? 32 : (a_mag << 6) >> a_exp;
    bool v_negative = (value >> 10) & 1;
    int v_exp = (value >> 6) & 15;
    int v_mant = value & 63;
    int exp = a_exp + v_exp;
    int mant = (v_mant * a_mant + 48) >> 4;
    int mag = (exp > 26 ? (mant << 7) << (exp - 26) : (mant << 7) >> (26 - exp)) & 32767;
    return a_negative != v_negative ? -mag : mag;
}

struct Estimate {
    int se;   // signal estimate
    int sez;  // its zero-predictor part
    int y;    // quantiser scale factor
};

Estimate estimate(const G726State &s)
{
    int sezi = 0;
    for (int i = 0; i < 6; ++i)
        sezi += fmult(s.b[i], s.dq[i]);
    sezi = wrap16(sezi);
    int sei = wrap16(sezi + fmult(s.a[0], s.sr[0]) + fmult(s.a[1], s.sr[1]));
    int al = s.ap >= 256 ? 64 : s.ap >> 2;
    int dif = s.yu - (s.yl >> 6);
    int prod = dif < 0 ? -((-dif * al) >> 6) : (dif * al) >> 6;
    return {sei >> 1, sezi >> 1, ((s.yl >> 6) + prod) & 8191};
}

// The quantiser magnitude and sign of one code word.
int magnitude_of(const G726State &s, int code, bool *negative)
{
    int mask = (1 << s.bits) - 1;
    *negative = (code >> (s.bits - 1)) & 1;
    return *negative ? ~code & mask : code;
}

int code_of(const G726State &s, int magnitude, bool negative)
{
    int mask = (1 << s.bits) - 1;
    if (negative)
        return ~magnitude & mask;
    if (magnitude == 0 && s.bits != 2)
        return mask;  // no all-zero code word: the smallest positive level reads as negative
    return magnitude;
}

// Reconstructs the difference of one code word, adapts the state, and returns the
// reconstructed signal.
int update(G726State &s, const Estimate &e, int code)
{
    const G726Rate &r = *s.rate;
    bool dqs;
    int mag_index = magnitude_of(s, code, &dqs);
    int dql = r.reconstruct[mag_index] + (e.y >> 2);
    int dqmag = 0;
    if (dql >= 0) {
        int dex = (dql >> 7) & 15;
        int dqt = 128 + (dql & 127);
        dqmag = (dqt << 7) >> (14 - dex);
    }
    int dq = dqs ? -dqmag : dqmag;
    int sr = wrap16(e.se + dq);
    int dqsez = wrap16(dq + e.sez);
    int pk0 = dqsez < 0 ? 1 : 0;
    bool sigpk = dqsez == 0;

    // Transition: a tone was present and the difference jumps well above the slow scale factor.
    int ylint = s.yl >> 15;
    int ylfrac = (s.yl >> 10) & 31;
    int thr = ylint > 9 ? 31 << 10 : (32 + ylfrac) << ylint;
    int dqthr = (thr + (thr >> 1)) >> 1;
    bool tr = s.td == 1 && dqmag > dqthr;

    // Scale factors.
    int yut = e.y + ((r.weight[mag_index] * 32 - e.y) >> 5);
    yut &= 8191;
    int yup = std::clamp(yut, 544, 5120);
    s.yl = (s.yl + ((yup * 64 - s.yl) >> 6)) & 524287;
    s.yu = yup;

    // Predictor coefficients.
    int a2p = 0;
    if (tr) {
        s.a[0] = s.a[1] = 0;
        for (int &b : s.b)
            b = 0;
    } else {
        int pks1 = pk0 ^ s.pk[0];
        int pks2 = pk0 ^ s.pk[1];
        int fa1 = 4 * std::clamp(s.a[0], -8191, 8191);
        int fa = pks1 ? fa1 : -fa1;
        int uga2 = sigpk ? 0 : ((pks2 ? -16384 : 16384) + fa) >> 7;
        a2p = std::clamp(wrap16(s.a[1] + uga2 - (s.a[1] >> 7)), -12288, 12288);
        int uga1 = sigpk ? 0 : (pks1 ? -192 : 192);
        int a1t = wrap16(s.a[0] + uga1 - (s.a[0] >> 8));
        s.a[0] = std::clamp(a1t, a2p - 15360, 15360 - a2p);
        s.a[1] = a2p;
        for (int i = 0; i < 6; ++i) {
            bool past_negative = (s.dq[i] >> 10) & 1;
            int ugb = dqmag == 0 ? 0 : (dqs != past_negative ? -128 : 128);
            s.b[i] = wrap16(s.b[i] + ugb - (s.b[i] >> r.b_leak));
        }
    }
    for (int i = 5; i > 0; --i)
        s.dq[i] = s.dq[i - 1];
    s.dq[0] = to_float(dqs, dqmag);
    s.sr[1] = s.sr[0];
    s.sr[0] = to_float(sr < 0, sr < 0 ? (-sr) & 32767 : sr);
    s.pk[1] = s.pk[0];
    s.pk[0] = pk0;

    // Tone detector, then speed control.
    bool tdp = !tr && a2p < -11776;
    int fi = r.speed[mag_index];
    s.dms = (s.dms + ((fi * 512 - s.dms) >> 5)) & 4095;
    s.dml = (s.dml + ((fi * 2048 - s.dml) >> 7)) & 16383;
    int dif = s.dms * 4 - s.dml;
    int difm = dif < 0 ? -dif : dif;
    int ax = (e.y >= 1536 && difm < (s.dml >> 3) && !tdp) ? 0 : 1;
    s.ap = (s.ap + ((ax * 512 - s.ap) >> 4)) & 1023;
    if (tr)
        s.ap = 256;
    s.td = tdp ? 1 : 0;
    return sr;
}

int16_t to_sample(int sr)
{
    return static_cast<int16_t>(std::clamp(sr * 4, -32768, 32767));
}

}  // namespace

extern "C" {

int g726_init(G726State *state, int bit_rate)
{
    const G726Rate *rate = nullptr;
    for (const G726Rate &r : kRates)
        if (r.bit_rate == bit_rate)
            rate = &r;
    if (!rate) {
        fprintf(stderr, "[G726] unsupported bit-rate\n");
        return -1;
    }
    *state = G726State{};
    state->bits = rate->bits;
    state->rate = rate;
    state->yl = 34816;
    state->yu = 544;
    for (int &dq : state->dq)
        dq = 32;
    state->sr[0] = state->sr[1] = 32;
    return 0;
}

int g726_encode(G726State *state, int16_t sample)
{
    const G726Rate &r = *state->rate;
    Estimate e = estimate(*state);
    int d = sample / 4 - e.se;
    bool ds = d < 0;
    int dqm = ds ? -d : d;
    int exp = dqm < 2 ? 0 : bit_count(dqm) - 1;
    int dl = (exp << 7) + (((dqm << 7) >> exp) & 127);
    int dln = dl - (e.y >> 2);
    int magnitude = 0;
    while (magnitude < r.levels - 1 && dln >= r.decision[magnitude])
        ++magnitude;
    int code = code_of(*state, magnitude, ds);
    update(*state, e, code);
    return code;
}

int16_t g726_decode(G726State *state, int code)
{
    Estimate e = estimate(*state);
    return to_sample(update(*state, e, code & ((1 << state->bits) - 1)));
}

int g726_encode_ex(G726State *state, const int16_t *in, int n, unsigned char *out)
{
    int written = 0;
    for (int i = 0; i < n / 2; ++i) {
        state->out_bits = state->out_bits << state->bits | static_cast<uint32_t>(g726_encode(state, in[i]));
        state->out_count += state->bits;
        while (state->out_count >= 8) {
            state->out_count -= 8;
            out[written++] = static_cast<unsigned char>(state->out_bits >> state->out_count);
        }
        state->out_bits &= (1u << state->out_count) - 1;
    }
    return written;
}

int g726_decode_ex(G726State *state, const unsigned char *codes, int n, int16_t *out)
{
    uint32_t acc = 0;
    int count = 0;
    int samples = 0;
    int next = 0;
    for (;;) {
        while (count < state->bits && next < n) {
            acc = acc << 8 | codes[next++];
            count += 8;
        }
        if (count < state->bits)
            break;  // the leftover bits are dropped
        count -= state->bits;
        out[samples++] = g726_decode(state, static_cast<int>(acc >> count) & ((1 << state->bits) - 1));
        acc &= (1u << count) - 1;
    }
    return 2 * samples;
}

int g726_cleanup(G726State *)
{
    return 0;
}

}  // extern "C"
