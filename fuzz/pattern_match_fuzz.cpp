// The dispatch rows' pattern language: pattern and text split at the input's first NUL.
#include "camcgi/httpd.h"
#include "fuzz/fuzz_input.h"

#include <algorithm>
#include <cstdint>

namespace {
// Rows hold at most two runs ("**name.cgi**"); backtracking is exponential in the runs, and
// the patterns are ours, not the client's.
constexpr int kMaxRuns = 3;
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    auto [pattern, text] = fuzz_split_at_nul(data, size);
    if (fuzz_star_runs(pattern) > kMaxRuns)
        return 0;
    int whole = match(pattern.c_str(), text.c_str());
    size_t first_len = std::min(pattern.find('|'), pattern.size());
    int one = match_one(pattern.c_str(), static_cast<int>(first_len), text.c_str());
    if (one && !whole)
        __builtin_trap();  // the first alternative matching means the pattern matches
    return 0;
}
