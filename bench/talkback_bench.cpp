// Talk-back decoding and mixing: CPU time per second of audio (8,000 samples).
#include "streams/audio_decoder.h"
#include "streams/audio_mix_queue.h"
#include "streams/g711.h"
#include "streams/g726.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

std::vector<int16_t> tone_second()
{
    std::vector<int16_t> s(8000);
    for (size_t i = 0; i < s.size(); ++i)
        s[i] = static_cast<int16_t>(8000 * std::sin(2 * M_PI * 440 * double(i) / 8000));
    return s;
}

void BM_G711DecodeSecond(benchmark::State &state)
{
    std::vector<int16_t> pcm = tone_second(), out(8000);
    std::vector<unsigned char> codes(8000);
    g711_ulaw_encode(pcm.data(), 16000, codes.data());
    for (auto _ : state) {
        benchmark::DoNotOptimize(g711_ulaw_decode(codes.data(), 8000, out.data()));
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_G711DecodeSecond);

void BM_G726DecodeSecond(benchmark::State &state)
{
    int rate = static_cast<int>(state.range(0));
    std::vector<int16_t> pcm = tone_second(), out(8000);
    std::vector<unsigned char> codes(8000);
    G726State enc;
    g726_init(&enc, rate);
    int n = g726_encode_ex(&enc, pcm.data(), 16000, codes.data());
    for (auto _ : state) {
        G726State dec;
        g726_init(&dec, rate);
        benchmark::DoNotOptimize(g726_decode_ex(&dec, codes.data(), n, out.data()));
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_G726DecodeSecond)->Arg(24000)->Arg(32000);

void BM_AacDecodeSecond(benchmark::State &state)
{
    std::ifstream f(CAMCGI_SOURCE_DIR "/tests/streams/clips/tone8k_stereo.aac", std::ios::binary);
    std::vector<unsigned char> aac{std::istreambuf_iterator<char>(f), {}};
    std::vector<int16_t> out(4096);
    for (auto _ : state) {
        int codec = 9;
        AudioDecoder *d = nullptr;
        adec_init(&d, &codec);
        int samples = 0;
        for (size_t at = 0; at < aac.size(); at += 512) {
            int piece = static_cast<int>(std::min<size_t>(512, aac.size() - at));
            for (const unsigned char *in = aac.data() + at; ; in = nullptr, piece = 0) {
                int len = int(out.size() * 2);
                if (adec_decode(d, in, piece, out.data(), &len) != 0)
                    break;
                samples += len / 2;
            }
        }
        adec_release(&d);
        state.counters["seconds_decoded"] = samples / 8000.0;
    }
    state.SetLabel("the 2 s clip per iteration");
}
BENCHMARK(BM_AacDecodeSecond);

void BM_MixTenUploadsSecond(benchmark::State &state)
{
    constexpr int kF = 1600;
    std::vector<int16_t> pcm = tone_second();
    AudioMixQueue q;
    initQueue(&q, kF);
    for (auto _ : state) {
        // Ten frames of 800 samples are a second: each upload pushes ten, ten mixed frames out.
        for (int frame = 0; frame < 12; ++frame) {
            for (int fd = 1; fd <= 10; ++fd)
                push(&q, reinterpret_cast<const unsigned char *>(pcm.data() + (frame % 10) * 800), fd);
            if (frame >= 2)
                benchmark::DoNotOptimize(pop(&q));
        }
        for (int fd = 1; fd <= 10; ++fd)
            cleanEntryByFd(&q, fd);
    }
    cleanQueue(&q);
}
BENCHMARK(BM_MixTenUploadsSecond);

}  // namespace
