#include "platform/mains_frequency.h"

#include "platform/files.h"

#include <cstdlib>
#include <optional>
#include <string>

namespace {
constexpr int kUnsaidFrequency = 60;
}

extern "C" int g_F_n_GetFrequencyFromEnv(void)
{
    // The boot scripts leave the environment's frequency in this file (a number and a newline).
    std::optional<std::string> text = read_file("/etc/frequency");
    if (!text || text->empty())
        return kUnsaidFrequency;
    char *end = nullptr;
    long hz = std::strtol(text->c_str(), &end, 10);
    if (end == text->c_str() || hz <= 0 || hz > 1000)
        return kUnsaidFrequency;
    return static_cast<int>(hz);
}
