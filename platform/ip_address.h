// The platform's address checks and orderings: IPv4 dotted quads and IPv6 texts.
#pragma once

extern "C" {
// 1001 when value is an IPv4 dotted quad (four decimal numbers 0 to 255, no leading zeros),
// else 1003; with required 0 the empty text is accepted too.
int validate_ip_value(const char *value, int required);
// 1 when text is an IPv6 address as inet_pton(3) reads it, else 0.
int g_F_b_CheckIPv6(const char *text);
// Order of two valid addresses as numbers: negative, 0 or positive; texts that are not
// addresses order after every address and among themselves by their bytes.
int g_F_n_CmpIP(const char *a, const char *b);
int g_F_n_CmpIPv6(const char *a, const char *b);
}

// The IP filter's checks.
extern "C" {
// 1001 when text is one or more entries separated by single blanks, each an IPv4 address or an
// IPv4 network "address/0..32", and with ipv6 set also what validate_IPv6_value accepts; else 1003.
int validate_cidr(const char *text, int ipv6);
// Non-zero for an IPv6 address, alone or followed by a "%" zone (letters, digits, ".", "_",
// "-") or a "/" prefix length 0..128.
int validate_IPv6_value(const char *text);
// Non-zero when address lies in the network of that prefix length; both IPv4 or both IPv6.
int g_F_nChkIPInSubnet(const char *address, const char *network, int prefix);
// The peer address of socket fd as text (own_end non-zero: the socket's own address), an IPv4
// peer on an IPv6 socket as a dotted quad; out holds at least 46 bytes. 0, or -1 on failure.
int getIPFromFD(int fd, char *out, int own_end);
}
