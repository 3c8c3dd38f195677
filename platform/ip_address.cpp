#include "platform/ip_address.h"

#include <arpa/inet.h>
#include <cstring>
#include <netinet/in.h>

namespace {
constexpr int kValid = 1001;
constexpr int kInvalid = 1003;

template <int Family, typename Address>
bool parse(const char *text, Address &out)
{
    return text && inet_pton(Family, text, &out) == 1;
}

// Addresses before non-addresses, so a sort never mixes them.
template <int Family, typename Address>
int compare(const char *a, const char *b, int (*bytes)(const Address &, const Address &))
{
    Address x{}, y{};
    bool ax = parse<Family>(a, x), by = parse<Family>(b, y);
    if (ax && by)
        return bytes(x, y);
    if (ax != by)
        return ax ? -1 : 1;
    return std::strcmp(a ? a : "", b ? b : "");
}

int compare_v4(const in_addr &x, const in_addr &y)
{
    uint32_t hx = ntohl(x.s_addr), hy = ntohl(y.s_addr);
    return hx < hy ? -1 : hx > hy ? 1 : 0;
}

int compare_v6(const in6_addr &x, const in6_addr &y)
{
    return std::memcmp(&x, &y, sizeof x);
}
}  // namespace

extern "C" int validate_ip_value(const char *value, int required)
{
    if (!value)
        return kInvalid;
    if (!*value)
        return required ? kInvalid : kValid;
    in_addr address{};
    return parse<AF_INET>(value, address) ? kValid : kInvalid;
}

extern "C" int g_F_b_CheckIPv6(const char *text)
{
    in6_addr address{};
    return parse<AF_INET6>(text, address) ? 1 : 0;
}

extern "C" int g_F_n_CmpIP(const char *a, const char *b)
{
    return compare<AF_INET, in_addr>(a, b, compare_v4);
}

extern "C" int g_F_n_CmpIPv6(const char *a, const char *b)
{
    return compare<AF_INET6, in6_addr>(a, b, compare_v6);
}
