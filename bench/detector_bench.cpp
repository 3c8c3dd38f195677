// One producer pass of the motion-data push and one sender pass of the event-detection push
// over their clients, each holding its list's mutex for the whole pass.
#include "bench/alloc_count.h"
#include "streams/detector_pushes.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <malloc.h>
#include <vector>

namespace {
using namespace camcgi;

// Clients without sockets, their heads already queued: their rings are emptied between passes,
// as a reading client's are.
template <typename Conn>
std::vector<StreamConn *> list_clients(StreamKind &kind, int n, int ring_size)
{
    std::vector<StreamConn *> clients;
    std::lock_guard<std::mutex> lock(kind.mutex);
    for (int i = 0; i < n; ++i) {
        auto *c = new Conn;
        stream_alloc_ring(c, ring_size);
        if constexpr (requires { c->windows; })
            std::fill(c->windows, c->windows + kPushMaxWindows, 1);
        c->head_sent.store(true);
        stream_link_locked(kind, c, -1, nullptr);
        clients.push_back(c);
    }
    return clients;
}

void empty_rings(const std::vector<StreamConn *> &clients)
{
    for (StreamConn *c : clients)
        c->read_index.store(c->write_index.load());
}

void BM_MotionPushPass(benchmark::State &state)
{
    const int n = static_cast<int>(state.range(0));
    size_t heap_before = mallinfo2().uordblks;
    std::vector<StreamConn *> clients = list_clients<MotionDataConn>(motion_push.producer.kind, n, kPushRingSize);
    size_t heap_after = mallinfo2().uordblks;
    EventDetectionData record = {};
    record.type = kEventMotion;
    for (int w = 0; w < kPushMaxWindows; ++w)
        record.values[2 * w] = 10 * w, record.values[2 * w + 1] = 100 + w;
    std::vector<char> text(2048);
    size_t allocations = 0;
    for (auto _ : state) {
        bench::AllocCount count;
        detector_push_pass(motion_push, record, text.data());  // takes the list's mutex itself
        allocations += count.count();
        state.PauseTiming();
        empty_rings(clients);
        state.ResumeTiming();
    }
    state.counters["clients"] = n;
    state.counters["bytes_per_client"] = static_cast<double>(heap_after - heap_before) / n;
    state.counters["allocs_per_pass"] =
        benchmark::Counter(static_cast<double>(allocations), benchmark::Counter::kAvgIterations);
    stream_drop_all(motion_push.producer.kind);
}
BENCHMARK(BM_MotionPushPass)->Arg(10)->Arg(100)->Arg(1000)->ArgName("clients");

// A camera with every detector: ten motion windows, audio, tampering, two inputs, one output.
void fill_summary()
{
    EventDetectionSummary &g = vg_tEventDetectionState;
    std::lock_guard<std::mutex> lock(g.mutex);
    g.slots = 5;
    g.max_windows = kPushMaxWindows;
    g.inputs = 2;
    g.outputs = 1;
    for (int type = 0; type < g.slots; ++type) {
        g.summary[type] = EventDetectionData{};
        g.summary[type].type = type;
        for (int i = 0; i < 20; ++i)
            g.summary[type].values[i] = 10 + i;
        g.summary[type].state = 1;
        g.summary[type].fresh = 1;
    }
    g.initialised.store(1);
}

void BM_EventDetectionPass(benchmark::State &state)
{
    const int n = static_cast<int>(state.range(0));
    size_t heap_before = mallinfo2().uordblks;
    std::vector<StreamConn *> clients =
        list_clients<EventDetectionConn>(event_detection_push.kind, n, kEventDetectionRingSize);
    size_t heap_after = mallinfo2().uordblks;
    size_t allocations = 0;
    for (auto _ : state) {
        state.PauseTiming();
        fill_summary();  // the reader's half second
        state.ResumeTiming();
        bench::AllocCount count;
        {
            std::lock_guard<std::mutex> lock(event_detection_push.kind.mutex);
            event_detection_pass();
        }
        allocations += count.count();
        state.PauseTiming();
        empty_rings(clients);
        state.ResumeTiming();
    }
    state.counters["clients"] = n;
    state.counters["bytes_per_client"] = static_cast<double>(heap_after - heap_before) / n;
    state.counters["allocs_per_pass"] =
        benchmark::Counter(static_cast<double>(allocations), benchmark::Counter::kAvgIterations);
    stream_drop_all(event_detection_push.kind);
}
BENCHMARK(BM_EventDetectionPass)->Arg(10)->Arg(100)->Arg(1000)->ArgName("clients");

}  // namespace
