// The talk-back decoder: fixed frames, ADTS framing (split and incomplete frames), AAC through
// FAAD2 from the committed clips, and the two-to-one channel reduction.
#include "streams/audio_decoder.h"
#include "streams/g711.h"
#include "test_paths.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

std::vector<unsigned char> clip(const char *name)
{
    std::ifstream f(std::string(CAMCGI_SOURCE_DIR "/tests/streams/clips/") + name, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), {}};
}

struct Decoder {
    explicit Decoder(int codec) { EXPECT_EQ(adec_init(&d, &codec), 0); }
    ~Decoder() { adec_release(&d); }
    AudioDecoder *d = nullptr;
};

TEST(AdtsFrameLength, FindsTheFirstHeaderAndRefusesIncompleteFrames)
{
    std::vector<unsigned char> aac = clip("tone8k_stereo.aac");
    ASSERT_GT(aac.size(), 100u);
    int n = 0;
    ASSERT_EQ(ADTS_get_frame_length(aac.data(), static_cast<int>(aac.size()), &n), 0);
    EXPECT_GE(n, 7);
    int again = 0;
    EXPECT_EQ(ADTS_get_frame_length(aac.data(), n, &again), 0) << "exactly one whole frame";
    EXPECT_EQ(again, n);
    EXPECT_EQ(ADTS_get_frame_length(aac.data(), n - 1, &again), -1) << "a frame cut short";
    EXPECT_EQ(ADTS_get_frame_length(aac.data(), 6, &again), -1);
    EXPECT_EQ(ADTS_get_frame_length(nullptr, 100, &again), -1);
    std::vector<unsigned char> shifted(aac.begin(), aac.begin() + n);
    shifted.insert(shifted.begin(), 2, 0x12);
    EXPECT_EQ(ADTS_get_frame_length(shifted.data(), static_cast<int>(shifted.size()), &again), 0);
    EXPECT_EQ(again, n);
    std::vector<unsigned char> noise(64, 0x11);
    EXPECT_EQ(ADTS_get_frame_length(noise.data(), 64, &again), -1);
}

TEST(AudioDecoder, G711FramesAreEightHundredBytesAndBufferedAcrossInputs)
{
    Decoder dec(1);
    std::vector<unsigned char> codes(1000);
    for (size_t i = 0; i < codes.size(); ++i)
        codes[i] = static_cast<unsigned char>(i);
    int16_t out[2048];
    int len = sizeof out;
    EXPECT_EQ(adec_decode(dec.d, codes.data(), 500, out, &len), -1) << "no whole frame yet";
    len = sizeof out;
    ASSERT_EQ(adec_decode(dec.d, codes.data() + 500, 500, out, &len), 0);
    EXPECT_EQ(len, 1600);
    EXPECT_EQ(out[799], ulaw2linear(codes[799]));
    EXPECT_EQ(dec.d->input_length, 200);
    len = sizeof out;
    EXPECT_EQ(adec_decode(dec.d, nullptr, 0, out, &len), -1);
}

TEST(AudioDecoder, InputBeyondTheBufferIsRefusedWhole)
{
    Decoder dec(4);
    std::vector<unsigned char> big(kDecoderInputMax + 1);
    int16_t out[4096];
    int len = sizeof out;
    EXPECT_EQ(adec_decode(dec.d, big.data(), static_cast<int>(big.size()), out, &len), -1);
    EXPECT_EQ(dec.d->input_length, 0);
}

TEST(AudioDecoder, AacAtEightKilohertzStereoPlaysTheTone)
{
    std::vector<unsigned char> aac = clip("tone8k_stereo.aac");
    Decoder dec(9);
    std::vector<int16_t> pcm;
    int16_t out[4096];
    // Fed in pieces that split frames, as a socket hands them over.
    for (size_t at = 0; at < aac.size(); at += 300) {
        int piece = static_cast<int>(std::min<size_t>(300, aac.size() - at));
        int len = sizeof out;
        if (adec_decode(dec.d, aac.data() + at, piece, out, &len) == 0)
            pcm.insert(pcm.end(), out, out + len / 2);
        for (;;) {
            len = sizeof out;
            if (adec_decode(dec.d, nullptr, 0, out, &len) != 0)
                break;
            pcm.insert(pcm.end(), out, out + len / 2);
        }
    }
    EXPECT_EQ(dec.d->format_error, 0);
    ASSERT_GT(pcm.size(), 12000u) << "about two seconds at 8 kHz";
    // 440 Hz: about 880 sign changes a second in the steady middle second.
    int changes = 0;
    double energy = 0;
    for (size_t i = 4001; i < 12000; ++i) {
        changes += (pcm[i - 1] < 0) != (pcm[i] < 0);
        energy += double(pcm[i]) * pcm[i];
    }
    EXPECT_NEAR(changes, 880, 40);
    EXPECT_GT(std::sqrt(energy / 8000), 1000.0);
}

TEST(AudioDecoder, AacOfAnotherRateIsRefusedForTheDecodersLife)
{
    std::vector<unsigned char> aac = clip("tone16k.aac");
    Decoder dec(9);
    int16_t out[4096];
    int ok = 0;
    for (size_t at = 0; at + 800 <= aac.size(); at += 800) {
        int len = sizeof out;
        ok += adec_decode(dec.d, aac.data() + at, 800, out, &len) == 0;
        len = sizeof out;
        ok += adec_decode(dec.d, nullptr, 0, out, &len) == 0;
    }
    EXPECT_EQ(dec.d->format_error, 1);
    EXPECT_EQ(ok, 0);
}

TEST(AudioChannelConv, KeepsTheSecondSampleOfEachPair)
{
    int16_t in[6] = {1, 2, 3, 4, 5, 6};
    int16_t out[3];
    EXPECT_EQ(audioChannelConv2to1(in, 12, out), 6);
    EXPECT_EQ(out[0], 2);
    EXPECT_EQ(out[1], 4);
    EXPECT_EQ(out[2], 6);
}

}  // namespace
