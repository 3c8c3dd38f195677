// Validators the Kirop CGIs share: texts of names, labels and credentials (1 accepted, 0 refused,
// each refusal told on standard output and in the system log with "[KIROP] "), IP ranges, and
// the count of user accounts.
#pragma once

// An IP range text with its two addresses swapped, as g_F_n_ValidateIPRange writes it.
constexpr int kIpRangeTextSize = 92;

extern "C" {
int g_F_b_ValidateCameraName(const char *text);  // 1 to 32 of a-z, A-Z, 0-9, "-"
int g_F_b_ValidateOSDLabel(const char *text);    // 0 to 32 of A-Z, 0-9, "-"
int g_F_b_ValidatePPPoEUser(const char *text);   // 1 to 30 of "!" to "~"
int g_F_b_ValidatePPPoEPwd(const char *text);    // the same; the text is never logged
int g_F_b_ValidateDDNSUser(const char *text);
int g_F_b_ValidateDDNSPwd(const char *text);
// "<a>~<b>", two IPv4 or two IPv6 addresses: 1 when a is not above b; 0 when it is, with
// "<b>~<a>" written to out (kIpRangeTextSize bytes) when out is given; -1 for anything else.
int g_F_n_ValidateIPRange(const char *range, char *out);
// Entries of the comma list user.username; 0 when it cannot be split.
int g_F_n_GetUserNum(void);
}
