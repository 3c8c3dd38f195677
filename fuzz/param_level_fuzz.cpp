// The access level a parameter CGI request needs, from its URL.
#include "core/param_level.h"
#include "fuzz/fuzz_input.h"

#include <cstdint>

using namespace camcgi;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    std::vector<char> url = fuzz_c_text(data, size);
    (void)param_auth_level(url.data());
    return 0;
}
