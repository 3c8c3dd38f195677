// The prepared row search against the walk with match(): over a table made of the input's own
// patterns, and over the library's dispatch tables, for the input's text, with and without the
// alternative patterns.
//
// Input: the text, a NUL, then one row a line, "pattern" or "pattern<TAB>alternative".
#include "camcgi/httpd.h"
#include "core/mime_tables_second.h"
#include "core/row_search.h"
#include "fuzz/fuzz_input.h"

#include <cstdint>
#include <string>
#include <vector>

using namespace camcgi;

namespace {
constexpr size_t kMaxRows = 24;
constexpr int kMaxRuns = 3;  // backtracking in match() is exponential in the runs

void check(MimeHandlerRow *table, const RowSearch &search, const char *text)
{
    for (int alt = 0; alt <= 1; ++alt) {
        MimeHandlerRow *walked = walk_table_row(table, text, alt);
        size_t found = search.find(text, alt != 0);
        if (found != (walked ? static_cast<size_t>(walked - table) : search.rows()))
            __builtin_trap();
    }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    auto [text, rest] = fuzz_split_at_nul(data, size);
    std::vector<std::string> patterns, alternatives;
    for (size_t start = 0; start < rest.size() && patterns.size() < kMaxRows;) {
        size_t end = rest.find('\n', start);
        std::string line = rest.substr(start, end == std::string::npos ? std::string::npos : end - start);
        start = end == std::string::npos ? rest.size() : end + 1;
        size_t tab = line.find('\t');
        std::string pattern = line.substr(0, tab);
        std::string alt = tab == std::string::npos ? std::string() : line.substr(tab + 1);
        if (pattern.empty())
            continue;  // an empty pattern would end the table
        if (fuzz_star_runs(pattern) > kMaxRuns || fuzz_star_runs(alt) > kMaxRuns)
            return 0;
        patterns.push_back(pattern);
        alternatives.push_back(tab == std::string::npos ? std::string("\x01") : alt);
    }
    std::vector<MimeHandlerRow> table;
    for (size_t i = 0; i < patterns.size(); ++i) {
        const char *alt = alternatives[i] == "\x01" ? nullptr : alternatives[i].c_str();
        table.push_back({patterns[i].c_str(), alt, nullptr, nullptr, nullptr, nullptr, nullptr, 0, 0});
    }
    table.push_back({"", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0, 0});
    RowSearch own(table.data());
    check(table.data(), own, text.c_str());

    for (MimeHandlerRow *library : {mime_web_handlers, mime_handlers, vg_tMimeBraskWebHandlers, vg_tMimeKiropHandlers})
        if (const RowSearch *search = prepared_row_search(library))
            check(library, *search, text.c_str());
        else
            __builtin_trap();  // every filled table is prepared
    return 0;
}
