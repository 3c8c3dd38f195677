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
