#include "platform/preset_name.h"

#include <cstring>

namespace {
constexpr int kValid = 1001;
constexpr int kInvalid = 1003;
constexpr size_t kNameMax = 63;
}  // namespace

int validate_presetname(const char *name)
{
    if (!name || !*name || std::strlen(name) > kNameMax)
        return kInvalid;
    for (const char *p = name; *p; ++p) {
        unsigned char c = static_cast<unsigned char>(*p);
        if (c < 0x20 || c == 0x7f || c == ':' || c == '~')
            return kInvalid;  // ":" and "~" separate the fields and records presets are kept in
    }
    return kValid;
}
