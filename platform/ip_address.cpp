#include "platform/ip_address.h"

#include <arpa/inet.h>
#include <cctype>
#include <cstring>
#include <netinet/in.h>
#include <string>
#include <string_view>
#include <sys/socket.h>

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

namespace {
// A decimal number of at most three digits, no sign, up to max.
bool prefix_length(std::string_view text, int max, int &out)
{
    if (text.empty() || text.size() > 3)
        return false;
    int v = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return false;
        v = v * 10 + (c - '0');
    }
    if (v > max)
        return false;
    out = v;
    return true;
}

bool zone_name(std::string_view zone)
{
    if (zone.empty() || zone.size() > 15)
        return false;
    for (unsigned char c : zone)
        if (!std::isalnum(c) && c != '.' && c != '_' && c != '-')
            return false;
    return true;
}

template <int Family, typename Address>
bool parse_view(std::string_view text, Address &out)
{
    std::string copy(text);
    return !text.empty() && parse<Family>(copy.c_str(), out);
}

bool ipv4_entry(std::string_view entry)
{
    in_addr address{};
    size_t slash = entry.find('/');
    int prefix = 0;
    if (slash == std::string_view::npos)
        return parse_view<AF_INET>(entry, address);
    return parse_view<AF_INET>(entry.substr(0, slash), address) && prefix_length(entry.substr(slash + 1), 32, prefix);
}

bool ipv6_entry(std::string_view entry)
{
    in6_addr address{};
    size_t mark = entry.find_first_of("%/");
    if (mark == std::string_view::npos)
        return parse_view<AF_INET6>(entry, address);
    if (!parse_view<AF_INET6>(entry.substr(0, mark), address))
        return false;
    int prefix = 0;
    return entry[mark] == '%' ? zone_name(entry.substr(mark + 1)) : prefix_length(entry.substr(mark + 1), 128, prefix);
}

// The first prefix bits of a and b are equal.
bool same_prefix(const unsigned char *a, const unsigned char *b, int prefix)
{
    int whole = prefix / 8, rest = prefix % 8;
    if (std::memcmp(a, b, static_cast<size_t>(whole)) != 0)
        return false;
    if (rest == 0)
        return true;
    unsigned char mask = static_cast<unsigned char>(0xff << (8 - rest));
    return (a[whole] & mask) == (b[whole] & mask);
}
}  // namespace

extern "C" int validate_cidr(const char *text, int ipv6)
{
    if (!text || !*text)
        return kInvalid;
    std::string_view rest(text);
    for (;;) {
        size_t blank = rest.find(' ');
        std::string_view entry = rest.substr(0, blank);
        if (!ipv4_entry(entry) && !(ipv6 && ipv6_entry(entry)))
            return kInvalid;
        if (blank == std::string_view::npos)
            return kValid;
        rest.remove_prefix(blank + 1);
    }
}

extern "C" int validate_IPv6_value(const char *text)
{
    return text && ipv6_entry(text) ? 1 : 0;
}

extern "C" int g_F_nChkIPInSubnet(const char *address, const char *network, int prefix)
{
    in_addr a4{}, n4{};
    if (parse<AF_INET>(address, a4) && parse<AF_INET>(network, n4))
        return prefix >= 0 && prefix <= 32 &&
               same_prefix(reinterpret_cast<const unsigned char *>(&a4), reinterpret_cast<const unsigned char *>(&n4), prefix);
    in6_addr a6{}, n6{};
    if (parse<AF_INET6>(address, a6) && parse<AF_INET6>(network, n6))
        return prefix >= 0 && prefix <= 128 && same_prefix(a6.s6_addr, n6.s6_addr, prefix);
    return 0;
}

extern "C" int getIPFromFD(int fd, char *out, int own_end)
{
    if (!out)
        return -1;
    out[0] = '\0';
    sockaddr_storage ss{};
    socklen_t len = sizeof ss;
    auto *sa = reinterpret_cast<sockaddr *>(&ss);
    if ((own_end ? getsockname(fd, sa, &len) : getpeername(fd, sa, &len)) != 0)
        return -1;
    if (ss.ss_family == AF_INET) {
        auto *v4 = reinterpret_cast<sockaddr_in *>(&ss);
        return inet_ntop(AF_INET, &v4->sin_addr, out, INET6_ADDRSTRLEN) ? 0 : -1;
    }
    if (ss.ss_family == AF_INET6) {
        auto *v6 = reinterpret_cast<sockaddr_in6 *>(&ss);
        if (IN6_IS_ADDR_V4MAPPED(&v6->sin6_addr))
            return inet_ntop(AF_INET, v6->sin6_addr.s6_addr + 12, out, INET6_ADDRSTRLEN) ? 0 : -1;
        return inet_ntop(AF_INET6, &v6->sin6_addr, out, INET6_ADDRSTRLEN) ? 0 : -1;
    }
    return -1;
}
