// Base64 decoding into a buffer of fuzzed size, allocated exactly so an overrun shows.
#include "fuzz/fuzz_input.h"
#include "platform/crypto.h"

#include <cstdint>
#include <memory>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    int room = data[0];
    std::vector<char> text = fuzz_c_text(data + 1, size - 1);
    auto buf = std::make_unique<unsigned char[]>(static_cast<size_t>(room));
    int n = b64_decode(text.data(), buf.get(), room);
    if (n > room)
        __builtin_trap();
    if (n >= 0) {
        std::string back = b64_encode(std::string_view(reinterpret_cast<const char *>(buf.get()), static_cast<size_t>(n)));
        (void)back;
    }
    return 0;
}
