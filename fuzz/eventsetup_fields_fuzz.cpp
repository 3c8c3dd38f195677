// The fields of an event-setup record as a client sends them: weekday masks, time spans, share
// locations and plain texts.
#include "events/eventsetup_records.h"

#include <cstdint>
#include <string>

using namespace camcgi;

namespace {
bool digits_colon_digits(const std::string &s)
{
    size_t colon = s.find(':');
    if (colon == std::string::npos || colon == 0 || colon + 1 == s.size())
        return false;
    for (size_t i = 0; i < s.size(); ++i)
        if (i != colon && (s[i] < '0' || s[i] > '9'))
            return false;
    return true;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    std::string text(reinterpret_cast<const char *>(data), size);
    std::string days = setup_weekdays(text);
    if (days.size() != 7 || days.find_first_not_of("01") != std::string::npos)
        __builtin_trap();
    if (auto w = setup_rule_window(text))
        if (!digits_colon_digits(w->start) || !digits_colon_digits(w->duration))
            __builtin_trap();
    if (auto w = setup_recording_window(text))
        if (!digits_colon_digits(w->start) || !digits_colon_digits(w->stop))
            __builtin_trap();
    UncParts unc = split_unc(text);
    if (unc.host.find_first_of("/\\") != std::string::npos || unc.host.size() > 63)
        __builtin_trap();
    if (setup_text_ok(text) && text.find_first_of(";,\r\n") != std::string::npos)
        __builtin_trap();
    if (!text.empty())
        (void)setup_recorder_no(text[0]);
    return 0;
}
