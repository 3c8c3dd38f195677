#include "kirop/access_list_cgis.h"

#include "kirop/cgi_pattern.h"
#include "kirop/validators.h"
#include "platform/nvram.h"
#include "settings/applier_text.h"
#include "settings/ip_filter.h"
#include "settings/param_queue.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace camcgi {

namespace {
constexpr char kAllowKey[] = "Network.Filter.Input.AllowAddresses";
constexpr char kDenyKey[] = "Network.Filter.Input.DenyAddresses";
constexpr char kMaxKey[] = "Network.Filter.Input.MaxIPRangeNum";
constexpr size_t kListLimit = 800;  // a stored list stays shorter than this
constexpr size_t kIndexDigits = 9;  // more digits than any list holds entries

std::string api_form(std::string text)
{
    std::replace(text.begin(), text.end(), '-', '~');
    return text;
}

std::vector<std::string> entries_of(const std::string &list)
{
    std::vector<std::string> entries;
    if (list.empty())
        return entries;
    for (size_t from = 0;;) {
        size_t comma = list.find(',', from);
        entries.push_back(list.substr(from, comma - from));
        if (comma == std::string::npos)
            return entries;
        from = comma + 1;
    }
}

std::string joined(const std::vector<std::string> &entries)
{
    std::string text;
    for (const std::string &e : entries)
        text.append(text.empty() ? "" : ",").append(e);
    return text;
}

// The new list text with range added; nullopt when it is refused.
std::optional<std::string> added(const char *key, const char *range)
{
    std::optional<std::string> stored = stored_range(range);
    if (!stored)
        return std::nullopt;
    std::string list = nvram_safe_get("%s", key);
    std::vector<std::string> entries = entries_of(list);
    long max = std::atol(nvram_safe_get("%s", kMaxKey).c_str());
    if (static_cast<long>(entries.size()) >= max)
        return std::nullopt;  // the list is full
    // Compared as it will be stored, so a reversed range cannot be stored twice.
    for (const std::string &e : entries)
        if (same_nocase(e.c_str(), stored->c_str()))
            return std::nullopt;
    std::string text = list.empty() ? *stored : list + "," + *stored;
    if (text.size() >= kListLimit)
        return std::nullopt;
    return text;
}

// The list text without the entry at index; nullopt when it is refused.
std::optional<std::string> deleted(const char *key, const char *index)
{
    std::string list = nvram_safe_get("%s", key);
    std::optional<size_t> at = index ? list_index(index) : std::nullopt;
    if (!at || list.empty())
        return std::nullopt;
    std::vector<std::string> entries = entries_of(list);
    if (*at >= entries.size())
        return std::nullopt;
    entries.erase(entries.begin() + static_cast<long>(*at));
    return joined(entries);
}
}  // namespace

std::optional<std::string> stored_range(const char *api_range)
{
    char swapped[kIpRangeTextSize] = {};
    int order = g_F_n_ValidateIPRange(api_range, swapped);
    if (order < 0)
        return std::nullopt;
    std::string range = order == 1 ? api_range : swapped;
    std::replace(range.begin(), range.end(), '~', '-');
    return range;
}

std::optional<size_t> list_index(std::string_view text)
{
    if (text == "0")
        return 0;
    size_t digits = 0;
    while (digits < text.size() && text[digits] >= '0' && text[digits] <= '9')
        ++digits;
    std::string_view number = text.substr(0, digits);
    while (!number.empty() && number.front() == '0')
        number.remove_prefix(1);
    if (number.empty())
        return std::nullopt;
    if (number.size() > kIndexDigits)
        return SIZE_MAX;  // beyond every list
    return std::stoul(std::string(number));
}

extern "C" {

int g_F_n_AccesListCGIIn(const char *, const char *, httpd_fd *, const char *, int)
{
    return CGI_DONE;
}

void g_S_AccesListCGIOut(const char *, httpd_fd *conn)
{
    if (!kirop_output_start("acces_list.cgi"))
        return;
    std::string max = nvram_safe_get("%s", kMaxKey);
    KiropReply r;
    r.line("maxallow", max);
    r.line("allowlist", api_form(nvram_safe_get("%s", kAllowKey)));
    r.line("maxdeny", max);
    r.line("denylist", api_form(nvram_safe_get("%s", kDenyKey)));
    r.send(conn);
}

int g_F_n_AccesCGIIn(const char *method, const char *url, httpd_fd *conn, const char *, int content_length)
{
    return kirop_parse(method, url, conn, content_length, "acces.cgi");
}

void g_S_AccesCGIOut(const char *, httpd_fd *conn)
{
    if (!kirop_output_start("acces.cgi"))
        return;
    const char *type = get_cgi("type");
    const char *act = get_cgi("act");
    const bool allow = same_nocase(type, "allow");
    KiropReply r;
    if (!act || (!allow && !same_nocase(type, "deny"))) {
        r.send(conn);  // nothing to act on: the terminator alone
        kirop_end();
        return;
    }
    const char *key = allow ? kAllowKey : kDenyKey;
    const char *range = get_cgi("range");
    const char *index = get_cgi("index");
    const bool add = std::string_view(act) == "add";
    const bool del = std::string_view(act) == "del";
    kirop_begin_set();
    std::optional<std::string> text;
    if (add && range)
        text = added(key, range);
    else if (del)
        text = deleted(key, index);
    if (text)
        g_S_AddStrParam(key, text->c_str());
    kirop_apply_set();
    // Stored only when the schema took it; a refused text restarts nothing.
    const bool done = text && setting_equals(key, *text);

    if (add || del) {
        r.line("type", type);
        r.line("act", act);
    }
    if (add) {
        std::optional<std::string> stored = range ? stored_range(range) : std::nullopt;
        r.line("range", done && stored ? api_form(*stored) : "");
    } else if (del) {
        r.line("index", done ? index : "-1");
    }
    r.send(conn);
    kirop_end();
    if (done)
        restart_firewall();
}

}  // extern "C"

}  // namespace camcgi
