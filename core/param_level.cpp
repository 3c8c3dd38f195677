// Levels of parameter requests: the highest set level of the keys a set names, the get level
// of the one key a getparam names, the highest level of the groups a list names.
#include "core/param_level.h"

#include "core/key_table.h"

#include "camcgi/httpd.h"
#include "core/token_parsing.h"
#include "platform/nvram.h"
#include "platform/nvram_format.h"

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

// The request's text after every place a handler may start reading its fields: after each "?"
// and after each ".cgi" not followed by "?" (a CGI name given without "?"; with one, the
// handler reads after the "?").
std::vector<std::string_view> query_starts(std::string_view url)
{
    std::vector<std::string_view> out;
    for (size_t i = 0; i < url.size(); ++i) {
        if (url[i] == '?')
            out.push_back(url.substr(i + 1));
        else if (url.compare(i, 4, ".cgi") == 0 && url.substr(i + 4, 1) != "?")
            out.push_back(url.substr(i + 4));
    }
    return out;
}

// The key table a handler builds from a query, by the same walk; the first field of a name kept.
// odd is set when a piece decodes to a NUL or its name to a control byte.
std::vector<Field> parse_fields(std::string_view query, bool &odd)
{
    std::vector<Field> fields;
    std::string text(query);
    for_each_query_field(
        text.data(),
        [&](char *name, char *value) {
            bool seen = std::any_of(fields.begin(), fields.end(), [&](const Field &f) { return f.name == name; });
            if (!seen)
                fields.push_back({name, value});
        },
        &odd);
    return fields;
}

bool has_control_byte(std::string_view s)
{
    for (unsigned char c : s)
        if (c < 0x20 || c == 0x7f)
            return true;
    return false;
}

const std::string *field(const std::vector<Field> &fields, const char *name)
{
    for (const Field &f : fields)
        if (f.name == name)
            return &f.value;
    return nullptr;
}

bool field_is(const std::vector<Field> &fields, const char *name, const char *word)
{
    const std::string *v = field(fields, name);
    return v && strcasecmp(v->c_str(), word) == 0;
}

std::string schema_key(const ParamSchemaRow &r)
{
    return r.name ? std::string(r.group) + "." + r.name : std::string(r.group);
}

bool begins_nocase(const std::string &text, const char *prefix)
{
    return strncasecmp(text.c_str(), prefix, std::strlen(prefix)) == 0;
}

// The highest set level of the schema keys among the field names, as the set walk looks them up.
uint32_t set_level(const std::vector<Field> &fields)
{
    uint32_t level = 0;
    bool found = false;
    for (const ParamSchemaRow *r = variables; r && r->group; ++r) {
        if (!field(fields, schema_key(*r).c_str()))
            continue;
        found = true;
        level = std::max(level, r->set_level);
        if (r->set_level == kNever)
            break;
    }
    return found ? level : kAdmin;
}

// getparam.cgi lists the text after the first "?" as it stands, undecoded: so is it compared.
uint32_t get_level(std::string_view url)
{
    size_t q = url.find('?');
    if (q == std::string_view::npos)
        return kAdmin;
    std::string_view name = url.substr(q + 1);
    std::string decoded(name);
    decoded.resize(decode_in_place(decoded.data()));
    if (has_control_byte(name) || has_control_byte(decoded))
        return kNever;  // a name that reads one way here and another way to a decoding reader
    for (const ParamSchemaRow *r = variables; r && r->group; ++r)
        if (name.size() == schema_key(*r).size() && strncasecmp(schema_key(*r).c_str(), name.data(), name.size()) == 0)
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
        if (r->get_level == kNever)
            continue;  // a key no one reads is never listed, so it asks no level of a listing
        std::string key = schema_key(*r);
        if (is_password_key(key))
            continue;  // a secret is listed to the super user only, and left out for the others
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

// Every way a handler may read the url's fields; nullopt when a name would be cut or hold a
// control byte.
std::optional<std::vector<std::vector<Field>>> readings_of(std::string_view url)
{
    std::vector<std::vector<Field>> readings;
    bool odd = false;
    for (std::string_view start : query_starts(url))
        readings.push_back(parse_fields(start, odd));
    if (odd)
        return std::nullopt;
    if (readings.empty())
        readings.emplace_back();  // no query: the handler reads no field
    return readings;
}
}

std::optional<uint32_t> param_fields_level(const char *url_text, uint32_t row_level)
{
    std::optional<std::vector<std::vector<Field>>> readings = readings_of(url_text ? url_text : "");
    if (!readings)
        return kNever;
    uint32_t level = row_level;
    for (const std::vector<Field> &fields : *readings)
        level = std::max(level, set_level(fields));
    return level;
}

std::optional<uint32_t> param_auth_level(const char *url_text)
{
    std::string_view url = url_text ? url_text : "";
    std::optional<std::vector<std::vector<Field>>> found = readings_of(url);
    if (!found)
        return kNever;  // a name the key table would keep cut or with control bytes is refused
    const std::vector<std::vector<Field>> &readings = *found;

    // Which CGI runs is the row's choice, so each name the url carries counts; and a request
    // that could be read more than one way needs the highest level of its readings. Within a
    // reading, only its own "action" field says what the handler does.
    const bool setparam = url.find("setparam.cgi") != std::string_view::npos;
    const bool getparam = url.find("getparam.cgi") != std::string_view::npos;
    uint32_t level = 0;
    for (const std::vector<Field> &fields : readings) {
        bool update = setparam || field_is(fields, "action", "update");
        bool list = field_is(fields, "action", "list");
        if (update)
            level = std::max(level, set_level(fields));
        if (getparam)
            level = std::max(level, get_level(url));
        if (list) {
            const std::string *g = field(fields, "group");
            std::optional<uint32_t> l = list_level(g ? *g : std::string());
            if (!l)
                return std::nullopt;
            level = std::max(level, *l);
        }
        if (!update && !getparam && !list)
            level = std::max(level, kAdmin);  // any other action, the empty one included
    }
    return level;
}

bool param_fields_have_control_bytes(const char *url_text)
{
    std::string_view url = url_text ? url_text : "";
    for (std::string_view start : query_starts(url)) {
        bool odd = false;
        for (const Field &f : parse_fields(start, odd))
            if (has_control_byte(f.name))
                return true;
        if (odd)
            return true;
    }
    return false;
}

}  // namespace camcgi
