// The IP filter's address checks: an accepted list consists of entries each check takes, and
// the IPv4-only check never takes more than the one with IPv6.
#include "fuzz/fuzz_input.h"
#include "platform/ip_address.h"

#include <arpa/inet.h>
#include <cstdint>
#include <string>

namespace {
bool ipv4_entry(const std::string &entry)
{
    in_addr a{};
    std::string address = entry.substr(0, entry.find('/'));
    return inet_pton(AF_INET, address.c_str(), &a) == 1;
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    std::vector<char> text = fuzz_c_text(data, size);
    int v4 = validate_cidr(text.data(), 0);
    int v6 = validate_cidr(text.data(), 1);
    if (v4 == 1001 && v6 != 1001)
        __builtin_trap();
    if (v6 != 1001)
        return 0;
    std::string rest(text.data());
    for (size_t start = 0; start <= rest.size();) {
        size_t blank = rest.find(' ', start);
        std::string entry = rest.substr(start, blank == std::string::npos ? std::string::npos : blank - start);
        if (entry.empty() || (!ipv4_entry(entry) && !validate_IPv6_value(entry.c_str())))
            __builtin_trap();  // a list is accepted only of entries that each stand alone
        if (blank == std::string::npos)
            break;
        start = blank + 1;
    }
    return 0;
}
