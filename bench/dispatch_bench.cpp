// The dispatcher's row search over the first flavour's CGI table as the host runs it: a pass
// with the rows' own patterns, then one with their alternatives, for paths that match no row
// (every row is looked at) and for paths that some row takes. The walk with match() beside it.
#include "camcgi/httpd.h"
#include "core/mime_tables_second.h"
#include "core/row_search.h"

#include <benchmark/benchmark.h>

#include <string>

using namespace camcgi;

namespace {
// A path of about n characters that no row of the CGI table takes: folders, then a page name.
std::string path_of_length(size_t n)
{
    std::string path = n >= 24 ? "cgi-bin/" : "";
    const char *folders[] = {"admin/", "settings/", "network/", "layout/", "images/"};
    for (size_t i = 0; path.size() + 16 < n; ++i)
        path += folders[i % 5];
    path += "page.html";
    while (path.size() < n)
        path.insert(path.size() - 5, "x");
    return path;
}

void two_passes(benchmark::State &state, MimeHandlerRow *(*find)(MimeHandlerRow *, const char *, int),
                const std::string &path)
{
    for (auto _ : state) {
        MimeHandlerRow *row = find(mime_handlers, path.c_str(), 0);
        if (!row)
            row = find(mime_handlers, path.c_str(), 1);
        benchmark::DoNotOptimize(row);
    }
    state.SetLabel(std::to_string(path.size()) + " characters");
}

void BM_RowSearchNoRow(benchmark::State &state)
{
    two_passes(state, find_table_row, path_of_length(static_cast<size_t>(state.range(0))));
    if (const RowSearch *search = prepared_row_search(mime_handlers))
        state.counters["prepared_bytes"] = static_cast<double>(search->footprint());
    size_t all = 0;
    for (const MimeHandlerRow *table : {mime_web_handlers, mime_handlers, vg_tMimeBraskWebHandlers, vg_tMimeKiropHandlers})
        if (const RowSearch *search = prepared_row_search(table))
            all += search->footprint();
    state.counters["all_tables_bytes"] = static_cast<double>(all);
}
BENCHMARK(BM_RowSearchNoRow)->Arg(10)->Arg(64)->Arg(255);

void BM_WalkNoRow(benchmark::State &state)
{
    two_passes(state, walk_table_row, path_of_length(static_cast<size_t>(state.range(0))));
}
BENCHMARK(BM_WalkNoRow)->Arg(10)->Arg(64)->Arg(255);

const char *const kTaken[] = {"cgi-bin/folderlist.cgi", "js/lib/jquery.ui.widget.min.js", "cgi-bin/param.cgi", "/"};

void BM_RowSearchTaken(benchmark::State &state)
{
    two_passes(state, find_table_row, kTaken[state.range(0)]);
    state.SetLabel(kTaken[state.range(0)]);
}
BENCHMARK(BM_RowSearchTaken)->DenseRange(0, 3);

void BM_WalkTaken(benchmark::State &state)
{
    two_passes(state, walk_table_row, kTaken[state.range(0)]);
    state.SetLabel(kTaken[state.range(0)]);
}
BENCHMARK(BM_WalkTaken)->DenseRange(0, 3);

// One match() call of a typical row, for scale.
void BM_MatchOneRow(benchmark::State &state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(match("**folderlist.cgi**", "cgi-bin/admin/settings/page.html"));
}
BENCHMARK(BM_MatchOneRow);
}  // namespace
