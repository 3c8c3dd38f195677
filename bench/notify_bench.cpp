// One notify sender pass over its clients, as the sender holds the list's mutex for it: with a
// changed input (each client gets a line) and without (each is only looked at).
#include "bench/alloc_count.h"
#include "streams/notify_stream.h"

#include <benchmark/benchmark.h>

#include <malloc.h>
#include <vector>

namespace {
using namespace camcgi;

// Clients without sockets: their rings are emptied between passes, as a reading client's are.
std::vector<NotifyStreamConn *> list_clients(int n)
{
    std::vector<NotifyStreamConn *> clients;
    std::lock_guard<std::mutex> lock(notify_stream_kind.mutex);
    for (int i = 0; i < n; ++i) {
        auto *c = new NotifyStreamConn;
        stream_alloc_ring(c, kNotifyRingSize);
        stream_link_locked(notify_stream_kind, c, -1, nullptr);
        clients.push_back(c);
    }
    notify_stream_pass_locked(1);  // the first content, every key
    return clients;
}

void empty_rings(const std::vector<NotifyStreamConn *> &clients)
{
    for (NotifyStreamConn *c : clients)
        c->read_index.store(c->write_index.load());
}

void BM_NotifyPass(benchmark::State &state)
{
    const int n = static_cast<int>(state.range(0));
    const bool change = state.range(1) != 0;
    size_t heap_before = mallinfo2().uordblks;
    std::vector<NotifyStreamConn *> clients = list_clients(n);
    size_t heap_after = mallinfo2().uordblks;
    empty_rings(clients);
    int input = 0;
    size_t allocations = 0;
    for (auto _ : state) {
        if (change)
            vg_tNotifyState.keys[kNkInput1].store(input ^= 1);
        bench::AllocCount count;
        {
            std::lock_guard<std::mutex> lock(notify_stream_kind.mutex);
            notify_stream_pass_locked(change ? 1 : 0);
        }
        allocations += count.count();
        state.PauseTiming();
        empty_rings(clients);
        state.ResumeTiming();
    }
    state.counters["clients"] = n;
    state.counters["bytes_per_client"] = static_cast<double>(heap_after - heap_before) / n;
    state.counters["allocs_per_pass"] = benchmark::Counter(static_cast<double>(allocations), benchmark::Counter::kAvgIterations);
    stream_drop_all(notify_stream_kind);
}
BENCHMARK(BM_NotifyPass)->ArgsProduct({{10, 100, 1000}, {0, 1}})->ArgNames({"clients", "change"});

}  // namespace
