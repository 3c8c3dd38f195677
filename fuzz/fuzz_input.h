// Shared helpers of the fuzz targets: the input as NUL-terminated texts.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

// The bytes as a C string; an inner NUL ends it early, as it would for the code under test.
inline std::vector<char> fuzz_c_text(const uint8_t *data, size_t size)
{
    std::vector<char> text(size + 1, '\0');
    if (size)
        std::memcpy(text.data(), data, size);
    return text;
}

// The input split at its first NUL: (before, after). Without a NUL, after is empty.
inline std::pair<std::string, std::string> fuzz_split_at_nul(const uint8_t *data, size_t size)
{
    std::string all(reinterpret_cast<const char *>(data), size);
    size_t nul = all.find('\0');
    if (nul == std::string::npos)
        return {all, std::string()};
    return {all.substr(0, nul), all.substr(nul + 1)};
}

// The runs of a dispatch pattern as the matcher reads them ("**" one run, a lone "*" another):
// its backtracking is exponential in them, and the patterns are ours, not the client's.
inline int fuzz_star_runs(const std::string &pattern)
{
    int runs = 0;
    for (size_t i = 0; i < pattern.size(); ++i) {
        if (pattern[i] != '*')
            continue;
        ++runs;
        if (i + 1 < pattern.size() && pattern[i + 1] == '*')
            ++i;
    }
    return runs;
}
