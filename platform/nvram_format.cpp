#include "platform/nvram_format.h"

#include "platform/field_cipher.h"

#include <cstring>
#include <openssl/evp.h>
#include <strings.h>

namespace {

void append_escaped(std::string &out, char c)
{
    switch (c) {
    case '\\': out += "\\\\"; break;
    case '\n': out += "\\n"; break;
    case '\r': out += "\\r"; break;
    default: out.push_back(c);
    }
}

// Position of the first "=" that is not escaped, or npos.
size_t find_separator(std::string_view line)
{
    for (size_t i = 0; i < line.size(); ++i) {
        if (line[i] == '\\')
            ++i;
        else if (line[i] == '=')
            return i;
    }
    return std::string_view::npos;
}

std::string sha256_hex(std::string_view data)
{
    unsigned char md[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    if (EVP_Digest(data.data(), data.size(), md, &len, EVP_sha256(), nullptr) != 1)
        return {};
    return field_cipher_hex_encode(std::string_view(reinterpret_cast<const char *>(md), len));
}

bool ends_with_nocase(std::string_view text, std::string_view tail)
{
    return text.size() >= tail.size() &&
           strncasecmp(text.data() + text.size() - tail.size(), tail.data(), tail.size()) == 0;
}

bool contains_nocase(std::string_view text, std::string_view part)
{
    for (size_t i = 0; i + part.size() <= text.size(); ++i)
        if (strncasecmp(text.data() + i, part.data(), part.size()) == 0)
            return true;
    return false;
}

}  // namespace

std::string escape_key(std::string_view key)
{
    std::string out;
    out.reserve(key.size() + 2);
    for (size_t i = 0; i < key.size(); ++i) {
        char c = key[i];
        if (c == '=' || (i == 0 && (c == '!' || c == '@' || c == '#'))) {
            out.push_back('\\');
            out.push_back(c);
        } else {
            append_escaped(out, c);
        }
    }
    return out;
}

std::string escape_value(std::string_view value)
{
    std::string out;
    out.reserve(value.size());
    for (char c : value)
        append_escaped(out, c);
    return out;
}

std::string unescape_store_text(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\' || i + 1 == text.size()) {
            out.push_back(text[i]);
            continue;
        }
        char c = text[++i];
        out.push_back(c == 'n' ? '\n' : c == 'r' ? '\r' : c);
    }
    return out;
}

std::string store_line(StoreLineKind kind, std::string_view key, std::string_view value)
{
    switch (kind) {
    case StoreLineKind::deleted: return "!" + escape_key(key) + "\n";
    case StoreLineKind::changed_default: return "@" + escape_key(key) + "=" + escape_value(value) + "\n";
    case StoreLineKind::value: break;
    }
    return escape_key(key) + "=" + escape_value(value) + "\n";
}

std::optional<std::pair<std::string, std::string>> parse_key_value(std::string_view line)
{
    size_t eq = find_separator(line);
    if (eq == std::string_view::npos || eq == 0)
        return std::nullopt;
    return std::make_pair(unescape_store_text(line.substr(0, eq)), unescape_store_text(line.substr(eq + 1)));
}

std::optional<StoreLine> parse_store_line(std::string_view line)
{
    if (line.empty())
        return std::nullopt;
    if (line.front() == '!') {
        std::string_view key = line.substr(1);
        if (key.empty() || find_separator(key) != std::string_view::npos)
            return std::nullopt;
        return StoreLine{StoreLineKind::deleted, unescape_store_text(key), {}};
    }
    StoreLineKind kind = StoreLineKind::value;
    if (line.front() == '@') {
        kind = StoreLineKind::changed_default;
        line.remove_prefix(1);
    }
    auto kv = parse_key_value(line);
    if (!kv)
        return std::nullopt;
    return StoreLine{kind, std::move(kv->first), std::move(kv->second)};
}

bool key_in_group(std::string_view key, std::string_view group)
{
    if (group.empty() || key.size() < group.size() || key.compare(0, group.size(), group) != 0)
        return false;
    return key.size() == group.size() || group.back() == '.' || key[group.size()] == '.';
}

bool key_in_groups(std::string_view key, std::string_view groups)
{
    if (groups.empty())
        return true;
    while (!groups.empty()) {
        size_t comma = groups.find(',');
        std::string_view item = groups.substr(0, comma);
        if (key_in_group(key, item))
            return true;
        if (comma == std::string_view::npos)
            break;
        groups.remove_prefix(comma + 1);
    }
    return false;
}

bool is_password_key(std::string_view key)
{
    size_t dot = key.rfind('.');
    std::string_view last = dot == std::string_view::npos ? key : key.substr(dot + 1);
    return contains_nocase(last, "password") || ends_with_nocase(last, "pwd");
}

std::string listed_text(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        if (c == '\r')
            out += "\\r";
        else if (c == '\n')
            out += "\\n";
        else
            out += c;
    }
    return out;
}

int copy_whole_lines(std::string_view text, char *out, int size)
{
    if (!out || size <= 0)
        return -1;
    size_t room = static_cast<size_t>(size) - 1;
    size_t n = text.size();
    if (n > room) {
        size_t cut = room == 0 ? std::string_view::npos : text.rfind('\n', room - 1);
        n = cut == std::string_view::npos ? 0 : cut + 1;
    }
    std::memcpy(out, text.data(), n);
    out[n] = '\0';
    return static_cast<int>(n);
}

std::string backup_body(const std::vector<std::pair<std::string, std::string>> &entries)
{
    std::string body(backup_magic);
    for (const auto &[key, value] : entries)
        body += store_line(StoreLineKind::value, key, value);
    std::string sum = sha256_hex(body);
    body += backup_end_tag;
    body += sum;
    body += "\n";
    return body;
}

std::optional<std::vector<std::pair<std::string, std::string>>> parse_backup_body(std::string_view body)
{
    if (body.size() < backup_magic.size() || body.substr(0, backup_magic.size()) != backup_magic)
        return std::nullopt;
    if (body.back() != '\n')
        return std::nullopt;
    size_t end_start = body.rfind('\n', body.size() - 2);
    if (end_start == std::string_view::npos || end_start + 1 < backup_magic.size())
        return std::nullopt;
    ++end_start;
    std::string_view end_line = body.substr(end_start, body.size() - 1 - end_start);
    if (end_line.substr(0, backup_end_tag.size()) != backup_end_tag)
        return std::nullopt;
    std::string expected = sha256_hex(body.substr(0, end_start));
    if (expected.empty() || end_line.substr(backup_end_tag.size()) != expected)
        return std::nullopt;

    std::vector<std::pair<std::string, std::string>> entries;
    std::string_view lines = body.substr(backup_magic.size(), end_start - backup_magic.size());
    while (!lines.empty()) {
        size_t nl = lines.find('\n');
        auto kv = parse_key_value(lines.substr(0, nl));
        if (!kv)
            return std::nullopt;
        entries.push_back(std::move(*kv));
        lines.remove_prefix(nl + 1);
    }
    return entries;
}

std::optional<std::string> find_backup_key(const char *lines, std::string_view key)
{
    if (!lines)
        return std::nullopt;
    const char *p = lines;
    while (*p != '\0') {
        const char *end = p;
        while (*end != '\0' && *end != '\n')
            ++end;
        std::string_view line(p, static_cast<size_t>(end - p));
        if (line.substr(0, backup_end_tag.size()) == backup_end_tag)
            break;
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        if (auto kv = parse_key_value(line); kv && kv->first == key)
            return std::move(kv->second);
        if (*end == '\0')
            break;
        p = end + 1;
    }
    return std::nullopt;
}

std::optional<std::vector<std::pair<std::string, std::string>>> parse_product_profile(std::string_view text,
                                                                                      std::string *error)
{
    auto trim = [](std::string_view s) {
        while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
            s.remove_prefix(1);
        while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
            s.remove_suffix(1);
        return s;
    };
    std::vector<std::pair<std::string, std::string>> out;
    int number = 0;
    while (!text.empty()) {
        size_t nl = text.find('\n');
        std::string_view line = trim(text.substr(0, nl));
        text.remove_prefix(nl == std::string_view::npos ? text.size() : nl + 1);
        ++number;
        if (line.empty() || line.front() == '#')
            continue;
        size_t eq = line.find('=');
        std::string_view key = eq == std::string_view::npos ? std::string_view() : trim(line.substr(0, eq));
        if (key.empty()) {
            if (error)
                *error = "line " + std::to_string(number) + ": expected key=value";
            return std::nullopt;
        }
        out.emplace_back(std::string(key), std::string(trim(line.substr(eq + 1))));
    }
    return out;
}
