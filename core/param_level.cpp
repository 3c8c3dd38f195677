// Levels of parameter requests: the highest set level of the keys a set names, the get level
// of the one key a getparam names, the highest level of the groups a list names.
#include "core/param_level.h"

#include "core/key_table.h"

#include "camcgi/httpd.h"
#include "core/token_parsing.h"
#include "platform/nvram.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <strings.h>
#include <vector>

namespace camcgi {

namespace {
constexpr uint32_t kAdmin = ACCESS_ADMIN;
constexpr uint32_t kNever = ACCESS_NEVER;

struct Field {
    std::string name;
    std::string value;
};

std::string decode(std::string_view raw)
{
    std::string s(raw);
    unescape(s.data());
    s.resize(std::strlen(s.c_str()));
    return s;
}

// The request's text after every place a handler may start reading its fields: after each "?"
// and after each ".cgi" (a CGI name given without "?").
std::vector<std::string_view> query_starts(std::string_view url)
{
    std::vector<std::string_view> out;
    for (size_t i = 0; i < url.size(); ++i) {
        if (url[i] == '?')
            out.push_back(url.substr(i + 1));
        else if (url.compare(i, 4, ".cgi") == 0)
            out.push_back(url.substr(i + 4));
    }
    return out;
}

// The key table a handler builds from a query, by the same walk; the first field of a name kept.
std::vector<Field> parse_fields(std::string_view query)
{
    std::vector<Field> fields;
    std::string text(query);
    for_each_query_field(text.data(), [&](char *name, char *value) {
        bool seen = std::any_of(fields.begin(), fields.end(), [&](const Field &f) { return f.name == name; });
        if (!seen)
            fields.push_back({name, value});
    });
    return fields;
}

const std::string *field(const std::vector<Field> &fields, const char *name)
{
    for (const Field &f : fields)
        if (f.name == name)
            return &f.value;
    return nullptr;
}

// The url with each "&" piece decoded, as the handlers see the text.
std::string decoded_url(std::string_view url)
{
    std::string out;
    size_t pos = 0;
    while (true) {
        size_t amp = url.find('&', pos);
        out += decode(url.substr(pos, amp == std::string_view::npos ? std::string_view::npos : amp - pos));
        if (amp == std::string_view::npos)
            break;
        out += '&';
        pos = amp + 1;
    }
    return out;
}

bool contains_nocase(std::string_view text, std::string_view word)
{
    if (word.size() > text.size())
        return false;
    for (size_t i = 0; i + word.size() <= text.size(); ++i)
        if (strncasecmp(text.data() + i, word.data(), word.size()) == 0)
            return true;
    return false;
}

std::string schema_key(const ParamSchemaRow &r)
{
    return r.name ? std::string(r.group) + "." + r.name : std::string(r.group);
}

bool begins_nocase(const std::string &text, const char *prefix)
{
    return strncasecmp(text.c_str(), prefix, std::strlen(prefix)) == 0;
}

uint32_t set_level(const std::string &decoded)
{
    uint32_t level = 0;
    bool found = false;
    for (const ParamSchemaRow *r = variables; r && r->group; ++r) {
        if (decoded.find(schema_key(*r)) == std::string::npos)
            continue;
        found = true;
        level = std::max(level, r->set_level);
        if (r->set_level == kNever)
            break;
    }
    return found ? level : kAdmin;
}

uint32_t get_level(std::string_view url)
{
    size_t q = url.find('?');
    if (q == std::string_view::npos)
        return kAdmin;
    std::string name = decode(url.substr(q + 1));
    for (const ParamSchemaRow *r = variables; r && r->group; ++r)
        if (strcasecmp(schema_key(*r).c_str(), name.c_str()) == 0)
            return static_cast<int32_t>(r->get_level) >= 0 ? r->get_level : kAdmin;
    return kAdmin;
}


void template_levels(const DynamicParamTemplate *t, const TokenList &groups, uint32_t &level, bool &found)
{
    for (; t && t->group_name && level < kAdmin; ++t) {
        std::string name = t->group_name;
        for (int i = 0; i < groups.count; ++i)
            if (groups.tokens[i] && begins_nocase(name, groups.tokens[i])) {
                level = std::max(level, t->list_level);
                found = true;
                break;
            }
        template_levels(t->child, groups, level, found);
    }
}

std::optional<uint32_t> list_level(const std::string &group)
{
    Tokens groups(token_parsing(group.c_str(), ","));
    if (!groups)
        return std::nullopt;
    uint32_t level = 0;
    bool found = false;
    for (const ParamSchemaRow *r = variables; r && r->group && level < kAdmin; ++r) {
        std::string key = schema_key(*r);
        for (int i = 0; i < groups->count; ++i)
            if (groups->tokens[i] && begins_nocase(key, groups->tokens[i])) {
                level = std::max(level, r->get_level);
                found = true;
                break;
            }
    }
    template_levels(template_params, *groups, level, found);
    return found ? level : kAdmin;
}
}

std::optional<uint32_t> param_auth_level(const char *url_text)
{
    std::string_view url = url_text ? url_text : "";
    std::string decoded = decoded_url(url);
    std::vector<std::vector<Field>> readings;
    for (std::string_view start : query_starts(url))
        readings.push_back(parse_fields(start));

    auto action_is = [&](const char *word) {
        std::string text = std::string("action=") + word;
        if (contains_nocase(url, text) || contains_nocase(decoded, text))
            return true;
        for (const auto &fields : readings)
            if (const std::string *a = field(fields, "action"); a && strcasecmp(a->c_str(), word) == 0)
                return true;
        return false;
    };

    // A request that could be read more than one way needs the highest level of its readings.
    bool any = false;
    uint32_t level = 0;
    if (url.find("setparam.cgi") != std::string_view::npos ||
        decoded.find("setparam.cgi") != std::string::npos || action_is("update")) {
        level = std::max(level, set_level(decoded));
        any = true;
    }
    if (url.find("getparam.cgi") != std::string_view::npos ||
        decoded.find("getparam.cgi") != std::string::npos) {
        level = std::max(level, get_level(url));
        any = true;
    }
    if (action_is("list")) {
        bool listed = false;
        for (const auto &fields : readings) {
            const std::string *g = field(fields, "group");
            std::optional<uint32_t> l = list_level(g ? *g : std::string());
            if (!l)
                return std::nullopt;
            level = std::max(level, *l);
            listed = true;
        }
        if (!listed) {
            std::optional<uint32_t> l = list_level(std::string());
            if (!l)
                return std::nullopt;
            level = std::max(level, *l);
        }
        any = true;
    }
    return any ? level : kAdmin;
}

}  // namespace camcgi
