// On-screen texts and picture names from a client: a converted text is at most 19 characters of
// the kept signs, and a stored picture's name is one plain name with the platform's extension,
// never a path or a hidden file.
#include "camera/osd_cgis.h"
#include "fuzz/fuzz_input.h"

#include <cctype>
#include <cstdint>
#include <cstring>
#include <string>

namespace {
bool kept(unsigned char c, bool brask)
{
    return std::isalnum(c) || std::strchr("\\%=:-./", c) || c == 0xBA || c == 0xB0 ||
           (brask && std::strchr("!#$&()*+,;<>?@[]^_`{|}~", c));
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    std::vector<char> text = fuzz_c_text(data, size);
    for (bool brask : {false, true}) {
        bool ok = false;
        std::string converted = camcgi::convert_osd_text(text.data(), brask, ok);
        if (converted.size() > camcgi::kOsdTextMax || (!ok && !converted.empty()))
            __builtin_trap();
        for (unsigned char c : converted)
            if (c == 0 || !kept(c, brask))
                __builtin_trap();
    }
    for (const char *extension : {".bmp", ".gif"}) {
        std::string name = camcgi::overlay_picture_name(text.data(), extension);
        if (name.empty() || name[0] == '.' || name.find_first_of("/\\") != std::string::npos ||
            name.size() <= std::strlen(extension) || name.compare(name.size() - 4, 4, extension) != 0)
            __builtin_trap();
    }
    return 0;
}
