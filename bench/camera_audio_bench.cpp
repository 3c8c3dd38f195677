// The audio producer's append of one 160-byte piece (20 ms of 8 kHz mu-law) to every listener,
// under the listeners' mutex, in both reply forms.
#include "bench/alloc_count.h"
#include "streams/camera_audio.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

namespace {
using namespace camcgi;

constexpr int kPiece = 160;

// Listeners without sockets, their heads already queued; their rings are emptied between
// appends, as the loop thread's writes to reading clients do.
std::vector<AudioConn *> list_listeners(int n, const char *httptype)
{
    std::vector<AudioConn *> listeners;
    std::lock_guard<std::mutex> lock(audio_kind.mutex);
    for (int i = 0; i < n; ++i) {
        auto *c = new AudioConn;
        stream_alloc_ring(c, kAudioRingSize);
        snprintf(c->httptype, sizeof c->httptype, "%s", httptype);
        c->head_sent.store(true);
        stream_link_locked(audio_kind, c, -1, nullptr);
        listeners.push_back(c);
    }
    return listeners;
}

void empty_rings(const std::vector<AudioConn *> &listeners)
{
    for (AudioConn *c : listeners)
        c->read_index.store(c->write_index.load());
}

void BM_AudioAppendPiece(benchmark::State &state)
{
    const int n = static_cast<int>(state.range(0));
    const bool multipart = state.range(1) != 0;
    std::vector<AudioConn *> listeners = list_listeners(n, multipart ? "multipart" : "singlepart");
    std::vector<uint8_t> piece(kPiece, 0xff);
    size_t allocations = 0;
    for (auto _ : state) {
        bench::AllocCount count;
        audio_send_piece("audio/raw", piece.data(), kPiece);
        allocations += count.count();
        state.PauseTiming();
        empty_rings(listeners);
        state.ResumeTiming();
    }
    bool all_queued = true;
    for (AudioConn *c : listeners)
        all_queued = all_queued && c->ring_appended >= static_cast<uint64_t>(kPiece) * state.iterations();
    if (!all_queued)
        state.SkipWithError("a listener got nothing");
    state.counters["listeners"] = n;
    state.counters["time_per_listener"] =
        benchmark::Counter(static_cast<double>(n), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.counters["allocs_per_piece"] = benchmark::Counter(static_cast<double>(allocations), benchmark::Counter::kAvgIterations);
    stream_drop_all(audio_kind);
}
BENCHMARK(BM_AudioAppendPiece)->ArgsProduct({{10, 100, 1000}, {0, 1}})->ArgNames({"listeners", "multipart"});

}  // namespace
