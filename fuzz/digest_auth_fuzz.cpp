// The Digest Authorization header's fields, into buffers of fuzzed sizes allocated exactly.
#include "core/digest_auth.h"
#include "fuzz/fuzz_input.h"

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

using namespace camcgi;

namespace {
constexpr size_t kFields = 9;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < kFields)
        return 0;
    std::vector<char> buf[kFields];
    int sizes[kFields];
    for (size_t i = 0; i < kFields; ++i) {
        sizes[i] = 1 + data[i] % 48;
        buf[i].assign(static_cast<size_t>(sizes[i]), 'Z');
    }
    const uint8_t *rest = data + kFields;
    size_t rest_size = size - kFields;
    std::vector<char> header = fuzz_c_text(rest, rest_size);
    int rc = decode_digest_authentication(header.data(), static_cast<int>(rest_size), buf[0].data(), sizes[0],
                                          buf[1].data(), sizes[1], buf[2].data(), sizes[2], buf[3].data(),
                                          sizes[3], buf[4].data(), sizes[4], buf[5].data(), sizes[5],
                                          buf[6].data(), sizes[6], buf[7].data(), sizes[7], buf[8].data(),
                                          sizes[8]);
    for (size_t i = 0; i < kFields; ++i)
        if (!std::memchr(buf[i].data(), '\0', buf[i].size()))
            __builtin_trap();  // every field stays a terminated text, filled or not
    (void)rc;

    auto f = std::make_unique<DigestFields>();
    if (decode_digest_fields(header.data(), *f) == 0)
        (void)digest_check_nonce(f->nonce);
    return 0;
}
