// init_cgi on the longest query post_buf holds (9,999 characters of fields such as
// "Image.I0.Text7=value%207"), with the allocations each parse makes.
#include "bench/alloc_count.h"
#include "camcgi/httpd.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {
std::string long_query()
{
    std::string query;
    for (int i = 0; query.size() < 9999; ++i)
        query += "Image.I0.Text" + std::to_string(i) + "=value%20" + std::to_string(i) + "&";
    query.resize(9999);
    return query;
}

// Copy into the buffer, parse, one lookup, clear: what one request does with its query.
void BM_InitCgiLongQuery(benchmark::State &state)
{
    const std::string query = long_query();
    std::vector<char> buf(query.size() + 1);
    size_t allocations = 0;
    for (auto _ : state) {
        std::copy(query.begin(), query.end(), buf.begin());
        buf.back() = '\0';
        {
            bench::AllocCount count;
            init_cgi(buf.data());
            allocations += count.count();
        }
        benchmark::DoNotOptimize(get_cgi("Image.I0.Text7"));
        init_cgi(nullptr);
    }
    state.counters["allocs/parse"] =
        benchmark::Counter(static_cast<double>(allocations), benchmark::Counter::kAvgIterations);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * 9999);
}
BENCHMARK(BM_InitCgiLongQuery);

void BM_GetCgi(benchmark::State &state)
{
    std::string query = long_query();
    init_cgi(query.data());
    for (auto _ : state)
        benchmark::DoNotOptimize(get_cgi("Image.I0.Text123"));
    init_cgi(nullptr);
}
BENCHMARK(BM_GetCgi);
}  // namespace
