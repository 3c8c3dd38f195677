// Validators of the settings schema, bound by the names the schema data gives them. Each
// answers 1001 (CGI_VALID) for a value of the expected form and 1003 (CGI_INVALID) otherwise.
#pragma once
#include "platform/nvram.h"

#include <span>
#include <string_view>

namespace camcgi {
// Value forms, shared by the validators and their tests.
bool is_plain_text(std::string_view v);    // no control byte (CR, LF, TAB, ...), under 1,024 bytes
bool is_list_item(std::string_view v);     // plain text without ","
bool is_number_text(std::string_view v);   // a decimal real: sign, digits, fraction, exponent; 32 bytes at most
bool is_port_text(std::string_view v);     // 1 to 65535, decimal digits only
bool is_ipv4_text(std::string_view v);     // dotted quad, 0 to 255 each, no leading zeros
bool is_host_text(std::string_view v);     // IPv4 address or DNS name (letters, digits, "-", ".")
bool is_product_name(std::string_view v);  // a host name whose "-" may be blanks, at most 63 characters
bool is_mac_text(std::string_view v);      // six hexadecimal pairs joined by ":"
bool is_zone_text(std::string_view v);     // a zone word: a letter, then letters, digits and "+-:/_.,<>"
bool is_date_text(std::string_view v);     // year-month-day, "-" or "/" between: "2024-01-02"
bool is_time_text(std::string_view v);     // hours:minutes[:seconds], one or two digits each
bool is_int_in_range(std::string_view v, long lo, long hi);
// The subject of the camera's own certificate, as every way of setting it checks it.
bool is_certificate_country(std::string_view v);   // exactly 2 characters, no control byte
bool is_certificate_field(std::string_view v);     // at most 63 characters, no control byte
bool is_certificate_validity(std::string_view v);  // a day count of 1 to 65535
// A record folder on the network share: empty, or one name of letters, digits, ".", "_" and "-"
// (not "." and without "..") with at most one "/" after it. It becomes part of record paths.
bool is_share_folder(std::string_view v);
// "validate_range_<lo>_<hi>" (a bound may start with "m" for minus); false for other names.
bool range_of_validator(std::string_view name, long &lo, long &hi);

struct ValidatorRow {
    const char *name;  // as the schema data names it
    param_validator_fn fn;
};
// Every named validator except the ranges, whose names carry their bounds.
std::span<const ValidatorRow> param_validator_rows();

// Binds every validator to the schema rows naming it; runs when the library is loaded.
void register_param_validators();
}  // namespace camcgi

extern "C" {
// 1003 for a port that may not be used: not a port number or, when check_in_use is set, the
// web server's own port.
int IsValidatePort(const char *port, int check_in_use);
}
