// Decoding an overlay text sent URL-encoded: the result never passes its 127 bytes, never grows
// past the input, and holds no zero byte (the stored text would end there).
#include "fuzz/fuzz_input.h"
#include "settings/appliers_image.h"

#include <cstdint>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    std::vector<char> text = fuzz_c_text(data, size);
    std::string decoded = camcgi::url_decode_overlay(text.data());
    if (decoded.size() > camcgi::kOverlayTextMax || decoded.size() > std::strlen(text.data()) ||
        decoded.find('\0') != std::string::npos)
        __builtin_trap();
    return 0;
}
