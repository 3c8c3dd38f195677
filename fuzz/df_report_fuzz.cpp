// The df report of the network share: whatever the report, the figures come only with success,
// and a report that gives figures gives the same ones when more lines follow its data line.
#include "storage/networkshare.h"

#include <cstdint>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    std::string_view report(reinterpret_cast<const char *>(data), size);
    uint64_t total = 1, free = 1;
    bool ok = camcgi::parse_df_report(report, total, free);
    if (!ok && (total != 0 || free != 0))
        __builtin_trap();
    if (ok && !report.empty() && report.back() == '\n') {
        uint64_t total2 = 1, free2 = 1;
        std::string longer(report);
        longer += "//other 1 2 3 4% /x\n";
        if (!camcgi::parse_df_report(longer, total2, free2) || total2 != total || free2 != free)
            __builtin_trap();
    }
    return 0;
}
