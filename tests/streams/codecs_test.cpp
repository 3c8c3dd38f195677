// G.711 by the standard's fixed points, and G.726 at every rate against g726_reference.py,
// which works the Recommendation's computational blocks on its own.
#include "streams/g711.h"
#include "streams/g726.h"
#include "test_paths.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

namespace {

TEST(G711, FixedPointsOfBothLaws)
{
    struct {
        int16_t sample;
        unsigned char ulaw, alaw;
    } cases[] = {
        {0, 0xFF, 0xD5},         {-1, 0x7E, 0x55},        {32767, 0x80, 0xAA},
        {-32768, 0x00, 0x2A},    {1000, 0xCE, 0xFA},      {-1000, 0x4E, 0x7A},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.sample);
        EXPECT_EQ(linear2ulaw(c.sample), c.ulaw);
        EXPECT_EQ(linear2alaw(c.sample), c.alaw);
    }
    EXPECT_EQ(ulaw2linear(0xFF), 0);
    EXPECT_EQ(alaw2linear(0xD5), 8);
    EXPECT_EQ(ulaw2linear(0x80), 32124);
    EXPECT_EQ(ulaw2linear(0x00), -32124);
    EXPECT_EQ(alaw2linear(0xAA), 32256);
    EXPECT_EQ(alaw2linear(0x2A), -32256);
}

TEST(G711, EveryCodeDecodesToAValueThatEncodesBackToIt)
{
    for (int code = 0; code < 256; ++code) {
        SCOPED_TRACE(code);
        // mu-law has two codes for zero (0xFF and 0x7F); both decode to 0.
        if (code != 0x7F) {
            EXPECT_EQ(linear2ulaw(ulaw2linear(static_cast<unsigned char>(code))), code);
        }
        EXPECT_EQ(linear2alaw(alaw2linear(static_cast<unsigned char>(code))), code);
    }
}

TEST(G711, BlockFunctionsCountBytes)
{
    unsigned char codes[4] = {0xFF, 0x80, 0x00, 0xD5};
    int16_t out[4];
    EXPECT_EQ(g711_ulaw_decode(codes, 4, out), 8);
    EXPECT_EQ(out[1], 32124);
    EXPECT_EQ(g711_alaw_decode(codes, 0, out), 0);
    int16_t in[3] = {0, 0, 0};
    unsigned char enc[3];
    EXPECT_EQ(g711_ulaw_encode(in, 6, enc), 3);
    EXPECT_EQ(g711_alaw_encode(in, 5, enc), 2);
}

struct Reference {
    std::vector<int16_t> signal;
    std::vector<int> codes, samples;
};

Reference reference(int rate, int n)
{
    std::string cmd = "python3 " CAMCGI_SOURCE_DIR "/tests/streams/g726_reference.py " + std::to_string(rate) + " " +
                      std::to_string(n);
    Reference r;
    FILE *p = popen(cmd.c_str(), "r");
    if (!p)
        return r;
    std::string out;
    char buf[65536];
    for (size_t k; (k = fread(buf, 1, sizeof buf, p)) > 0;)
        out.append(buf, k);
    pclose(p);
    std::istringstream lines(out);
    std::string line;
    for (int which = 0; which < 3 && std::getline(lines, line); ++which) {
        std::istringstream words(line);
        for (int v; words >> v;) {
            if (which == 0)
                r.signal.push_back(static_cast<int16_t>(v));
            else
                (which == 1 ? r.codes : r.samples).push_back(v);
        }
    }
    return r;
}

TEST(G726, EncodesAndDecodesAsTheRecommendationAtEveryRate)
{
    constexpr int n = 8000;
    for (int rate : {16000, 24000, 32000, 40000}) {
        SCOPED_TRACE(rate);
        Reference r = reference(rate, n);
        ASSERT_EQ(r.signal.size(), size_t(n)) << "no output from g726_reference.py";
        ASSERT_EQ(r.codes.size(), size_t(n));
        ASSERT_EQ(r.samples.size(), size_t(n));
        G726State enc, dec;
        ASSERT_EQ(g726_init(&enc, rate), 0);
        ASSERT_EQ(g726_init(&dec, rate), 0);
        int code_mismatch = -1, sample_mismatch = -1;
        for (int i = 0; i < n; ++i) {
            if (g726_encode(&enc, r.signal[i]) != r.codes[i] && code_mismatch < 0)
                code_mismatch = i;
            if (g726_decode(&dec, r.codes[i]) != r.samples[i] && sample_mismatch < 0)
                sample_mismatch = i;
        }
        EXPECT_EQ(code_mismatch, -1) << "first code word that differs";
        EXPECT_EQ(sample_mismatch, -1) << "first sample that differs";
    }
}

TEST(G726, InitAcceptsOnlyTheFourRates)
{
    G726State s;
    EXPECT_EQ(g726_init(&s, 8000), -1);
    EXPECT_EQ(g726_init(&s, 32000), 0);
    EXPECT_EQ(s.bits, 4);
    EXPECT_EQ(g726_cleanup(&s), 0);
}

TEST(G726, BlocksPackMostSignificantBitFirstAndDropLeftoverBits)
{
    Reference r = reference(24000, 1600);
    ASSERT_EQ(r.codes.size(), 1600u);
    // 3-bit code words packed by hand: the first word in the top bits of the first byte.
    std::vector<unsigned char> packed;
    unsigned acc = 0;
    int bits = 0;
    for (int c : r.codes) {
        acc = acc << 3 | unsigned(c);
        bits += 3;
        if (bits >= 8) {
            bits -= 8;
            packed.push_back(static_cast<unsigned char>(acc >> bits));
            acc &= (1u << bits) - 1;
        }
    }
    ASSERT_EQ(packed.size(), 600u);

    // The encoder carries a cut code word over to its next call.
    G726State enc;
    g726_init(&enc, 24000);
    std::vector<unsigned char> out(700);
    int first = g726_encode_ex(&enc, r.signal.data(), 2 * 7, out.data());
    int rest = g726_encode_ex(&enc, r.signal.data() + 7, 2 * (1600 - 7), out.data() + first);
    EXPECT_EQ(first, 2);  // 21 bits: two whole bytes, 5 bits carried
    EXPECT_EQ(first + rest, 600);
    out.resize(600);
    EXPECT_EQ(out, packed);

    // 800 bytes at 24 kbit/s are 2,133 samples and one bit left over.
    packed.resize(800, 0);
    G726State dec;
    g726_init(&dec, 24000);
    std::vector<int16_t> pcm(2200);
    EXPECT_EQ(g726_decode_ex(&dec, packed.data(), 800, pcm.data()), 4266);
    for (int i = 0; i < 1600; ++i)
        ASSERT_EQ(pcm[i], r.samples[i]) << i;
    G726State dec32;
    g726_init(&dec32, 32000);
    EXPECT_EQ(g726_decode_ex(&dec32, packed.data(), 800, pcm.data()), 3200);
}

}  // namespace
