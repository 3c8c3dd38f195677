// Our validators of setting values: each checks the positive form the setting expects.
#include "settings/param_validators.h"

#include "camcgi/httpd.h"
#include "settings/admin_replies.h"
#include "storage/media_paths.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <iterator>
#include <optional>
#include <string>
#include <strings.h>

namespace camcgi {

namespace {
constexpr size_t kValueMax = 1023;  // the pipeline's value buffer holds 1,024 bytes

bool one_of(std::string_view v, std::initializer_list<const char *> words)
{
    for (const char *w : words)
        if (v.size() == std::strlen(w) && strncasecmp(v.data(), w, v.size()) == 0)
            return true;
    return false;
}

bool all_digits(std::string_view v)
{
    if (v.empty())
        return false;
    for (char c : v)
        if (c < '0' || c > '9')
            return false;
    return true;
}

bool is_hex(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

bool is_label(std::string_view label)
{
    if (label.empty() || label.size() > 63 || label.front() == '-' || label.back() == '-')
        return false;
    for (char c : label)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-'))
            return false;
    return true;
}

int verdict(bool ok)
{
    return ok ? CGI_VALID : CGI_INVALID;
}

template <bool (*Form)(std::string_view)>
int form_validator(void *, const char *value, const ParamSchemaRow *, const char *)
{
    return verdict(value && Form(value));
}

bool yes_no(std::string_view v) { return one_of(v, {"yes", "no"}); }
bool on_off(std::string_view v) { return one_of(v, {"on", "off"}); }
// "yes" for DHCP in the legacy keys; "dhcp" and "none" as the configuration protocol writes them.
bool boot_proto(std::string_view v) { return one_of(v, {"yes", "no", "dhcp", "none"}); }
bool viewer_mode(std::string_view v) { return one_of(v, {"password", "anonymous"}); }
bool connect_mode(std::string_view v) { return one_of(v, {"none", "basic_auth", "digest_auth", "both_auth"}); }

// A comma-separated list kept in one setting (the account lists): items may be empty, so
// parallel lists stay aligned, and none may hold a line break.
bool list_text(std::string_view v) { return is_plain_text(v); }

// The forms of the clock keys, which reach settime one argument each: none may read as an option.
bool time_source(std::string_view v) { return one_of(v, {"NTP", "None"}); }
// The automatic level control's attack mode, as mixer2 takes it: a number or one word of letters.
bool alc_mode(std::string_view v)
{
    if (v.empty() || v.size() > 15)
        return false;
    return all_digits(v) || std::all_of(v.begin(), v.end(), [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); });
}

int port_validator(void *, const char *value, const ParamSchemaRow *, const char *)
{
    return IsValidatePort(value, 0);
}

int range_validator(void *, const char *value, const ParamSchemaRow *row, const char *)
{
    long lo = 0, hi = 0;
    if (!value || !row || !row->validator_name || !range_of_validator(row->validator_name, lo, hi))
        return CGI_INVALID;
    return verdict(is_int_in_range(value, lo, hi));
}

// Daylight-saving offset in minutes (0 to 180), or signed hours, minutes and seconds as the
// Kirop date and time CGI stores it ("-1:30:00").
bool dst_offset(std::string_view v)
{
    if (is_int_in_range(v, 0, 180))
        return true;
    if (!v.empty() && (v[0] == '+' || v[0] == '-'))
        v.remove_prefix(1);
    for (int part = 0; part < 3; ++part) {
        size_t end = part < 2 ? v.find(':') : v.size();
        if (end == std::string_view::npos || end == 0 || end > 2 || !all_digits(v.substr(0, end)))
            return false;
        v.remove_prefix(part < 2 ? end + 1 : end);
    }
    return v.empty();
}

const ValidatorRow kValidators[] = {
    {"validate_text", form_validator<is_plain_text>},
    {"validate_name", form_validator<is_list_item>},
    {"validate_password", form_validator<is_plain_text>},
    {"validate_list", form_validator<list_text>},
    {"validate_number", form_validator<is_number_text>},
    {"validate_yesno", form_validator<yes_no>},
    {"validate_onoff", form_validator<on_off>},
    {"validate_port", port_validator},
    {"validate_ipaddress", form_validator<is_ipv4_text>},
    {"validate_hostname", form_validator<is_host_text>},
    {"validate_product_name", form_validator<is_product_name>},
    {"validate_mac", form_validator<is_mac_text>},
    {"validate_bootproto", form_validator<boot_proto>},
    {"validate_boaprotviewer", form_validator<viewer_mode>},
    {"validate_connectmode", form_validator<connect_mode>},
    {"validate_sharefolder", form_validator<is_share_folder>},
    {"validate_dst_offset", form_validator<dst_offset>},
    {"validate_certificate_country", form_validator<is_certificate_country>},
    {"validate_certificate_field", form_validator<is_certificate_field>},
    {"validate_certificate_validity", form_validator<is_certificate_validity>},
    {"validate_timesource", form_validator<time_source>},
    {"validate_timezone", form_validator<is_zone_text>},
    {"validate_date", form_validator<is_date_text>},
    {"validate_time", form_validator<is_time_text>},
    {"validate_alcmode", form_validator<alc_mode>},
};

bool parse_bound(std::string_view text, long &out)
{
    bool negative = !text.empty() && text.front() == 'm';
    if (negative)
        text.remove_prefix(1);
    if (!all_digits(text))
        return false;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    if (ec != std::errc() || end != text.data() + text.size())
        return false;
    if (negative)
        out = -out;
    return true;
}

// Bound when the library is loaded, before any request.
[[maybe_unused]] const bool g_registered = [] {
    register_param_validators();
    return true;
}();
}

bool is_plain_text(std::string_view v)
{
    if (v.size() > kValueMax)
        return false;
    for (unsigned char c : v)
        if (c < 0x20 || c == 0x7f)
            return false;
    return true;
}

bool is_list_item(std::string_view v)
{
    return is_plain_text(v) && v.find(',') == std::string_view::npos;
}

bool is_number_text(std::string_view v)
{
    size_t i = 0;
    auto digits = [&] {
        size_t from = i;
        while (i < v.size() && v[i] >= '0' && v[i] <= '9')
            ++i;
        return i - from;
    };
    if (i < v.size() && (v[i] == '-' || v[i] == '+'))
        ++i;
    size_t whole = digits();
    size_t fraction = 0;
    if (i < v.size() && v[i] == '.') {
        ++i;
        fraction = digits();
    }
    if (whole + fraction == 0)
        return false;
    if (i < v.size() && (v[i] == 'e' || v[i] == 'E')) {
        ++i;
        if (i < v.size() && (v[i] == '-' || v[i] == '+'))
            ++i;
        if (digits() == 0)
            return false;
    }
    return i == v.size() && v.size() <= 32;
}

bool is_port_text(std::string_view v)
{
    return v.size() <= 5 && !v.empty() && v.front() != '0' && is_int_in_range(v, 1, 65535);
}

bool is_int_in_range(std::string_view v, long lo, long hi)
{
    bool negative = !v.empty() && v.front() == '-';
    std::string_view digits = negative ? v.substr(1) : v;
    if (!all_digits(digits) || digits.size() > 18)
        return false;
    long n = 0;
    std::from_chars(digits.data(), digits.data() + digits.size(), n);
    if (negative)
        n = -n;
    return n >= lo && n <= hi;
}

bool is_certificate_country(std::string_view v)
{
    return v.size() == 2 && is_plain_text(v);
}

bool is_certificate_field(std::string_view v)
{
    return v.size() <= 63 && is_plain_text(v);
}

bool is_certificate_validity(std::string_view v)
{
    std::optional<int> days = v.empty() ? std::nullopt : field_number(v);
    return days && *days >= 1 && *days <= 65535;
}

bool is_ipv4_text(std::string_view v)
{
    int parts = 0;
    while (true) {
        size_t dot = v.find('.');
        std::string_view part = v.substr(0, dot);
        if (part.size() > 3 || !all_digits(part) || (part.size() > 1 && part.front() == '0') ||
            !is_int_in_range(part, 0, 255))
            return false;
        ++parts;
        if (dot == std::string_view::npos)
            break;
        v.remove_prefix(dot + 1);
    }
    return parts == 4;
}

bool is_host_text(std::string_view v)
{
    if (is_ipv4_text(v))
        return true;
    if (v.empty() || v.size() > 253)
        return false;
    bool all_numeric = true;
    while (true) {
        size_t dot = v.find('.');
        std::string_view label = v.substr(0, dot);
        if (!is_label(label))
            return false;
        all_numeric = all_numeric && all_digits(label);
        if (dot == std::string_view::npos)
            break;
        v.remove_prefix(dot + 1);
    }
    return !all_numeric;  // digits and dots only must be a whole address
}

bool is_share_folder(std::string_view v)
{
    if (v.empty())
        return true;
    if (v.back() == '/')
        v.remove_suffix(1);  // one slash may follow the folder, none may stand alone
    if (v.find("..") != std::string_view::npos || v.size() > 64 || !plain_subfolder(v))
        return false;
    for (char c : v)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '_' ||
              c == '-' || c == '/'))
            return false;
    return true;
}

bool is_product_name(std::string_view v)
{
    // The host-name handler turns each blank into "-"; what it makes must be a host name.
    std::string name(v);
    std::replace(name.begin(), name.end(), ' ', '-');
    return v.size() <= 63 && is_host_text(name);  // the handler keeps 63 characters
}

namespace {
// n1 to n2 decimal digits at the front of v, taken off it.
bool take_digits(std::string_view &v, size_t n1, size_t n2)
{
    size_t n = 0;
    while (n < v.size() && n < n2 && v[n] >= '0' && v[n] <= '9')
        ++n;
    if (n < n1)
        return false;
    v.remove_prefix(n);
    return true;
}

bool take_char(std::string_view &v, std::string_view choices)
{
    if (v.empty() || choices.find(v.front()) == std::string_view::npos)
        return false;
    v.remove_prefix(1);
    return true;
}
}  // namespace

bool is_zone_text(std::string_view v)
{
    if (v.empty() || v.size() > 63 || !((v[0] >= 'A' && v[0] <= 'Z') || (v[0] >= 'a' && v[0] <= 'z')))
        return false;
    for (char c : v)
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
              std::string_view("+-:/_.,<>").find(c) != std::string_view::npos))
            return false;
    return true;
}

bool is_date_text(std::string_view v)
{
    return take_digits(v, 4, 4) && take_char(v, "-/") && take_digits(v, 1, 2) && take_char(v, "-/") &&
           take_digits(v, 1, 2) && v.empty();
}

bool is_time_text(std::string_view v)
{
    if (!take_digits(v, 1, 2) || !take_char(v, ":") || !take_digits(v, 1, 2))
        return false;
    return v.empty() || (take_char(v, ":") && take_digits(v, 1, 2) && v.empty());
}

bool is_mac_text(std::string_view v)
{
    if (v.size() != 17)
        return false;
    for (size_t i = 0; i < v.size(); ++i)
        if (i % 3 == 2 ? v[i] != ':' : !is_hex(v[i]))
            return false;
    return true;
}

bool range_of_validator(std::string_view name, long &lo, long &hi)
{
    constexpr std::string_view prefix = "validate_range_";
    if (name.substr(0, prefix.size()) != prefix)
        return false;
    name.remove_prefix(prefix.size());
    size_t cut = name.find('_');
    if (cut == std::string_view::npos)
        return false;
    return parse_bound(name.substr(0, cut), lo) && parse_bound(name.substr(cut + 1), hi) && lo <= hi;
}

std::span<const ValidatorRow> param_validator_rows()
{
    return kValidators;
}

void register_param_validators()
{
    for (const ValidatorRow &v : kValidators)
        nvram_register_validator(v.name, v.fn);
    // Range names carry their bounds, so each distinct one the schema uses is bound here.
    long lo, hi;
    for (const ParamSchemaRow *r = variables; r && r->group; ++r)
        if (r->validator_name && !r->validator && range_of_validator(r->validator_name, lo, hi))
            nvram_register_validator(r->validator_name, range_validator);
    for (const DynamicParamTemplate *t = template_params; t && t->fields; ++t)
        for (const DynamicParamTemplate *level = t; level && level->fields; level = level->child)
            for (const ParamSchemaRow *r = level->fields; r->group; ++r)
                if (r->validator_name && !r->validator && range_of_validator(r->validator_name, lo, hi))
                    nvram_register_validator(r->validator_name, range_validator);
}

extern "C" int IsValidatePort(const char *port, int check_in_use)
{
    if (!port || !is_port_text(port))
        return CGI_INVALID;
    if (check_in_use && nvram_safe_get("System.BoaPort") == port)
        return CGI_INVALID;
    return CGI_VALID;
}

}  // namespace camcgi
