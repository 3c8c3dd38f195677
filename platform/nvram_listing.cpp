// Group deletion, listings, backup and restore of the settings store.
#include "platform/nvram.h"

#include "platform/field_cipher.h"
#include "platform/nvram_format.h"
#include "platform/nvram_state.h"
#include "platform/syslog.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr uint32_t kNeverShown = 0x11111111;

// Keys whose schema row no one may read (keys and pass phrases the system keeps): never listed.
std::vector<std::string> unlisted_keys()
{
    std::vector<std::string> keys;
    for (const ParamSchemaRow *r = variables; r && r->group; ++r)
        if (r->get_level == kNeverShown)
            keys.push_back(r->name ? std::string(r->group) + "." + r->name : std::string(r->group));
    return keys;
}

std::string listing(const char *group, const char *cipher_key)
{
    std::string groups = group ? group : "";
    std::string text;
    const std::vector<std::string> unlisted = unlisted_keys();
    StoreState &s = store();
    std::lock_guard<std::mutex> lock(s.mutex);
    for_each_locked(s, [&](const std::string &key, const std::string &value) {
        if (!key_in_groups(key, groups) || std::find(unlisted.begin(), unlisted.end(), key) != unlisted.end())
            return;
        text += listed_text(key);
        text += '=';
        if (cipher_key && is_password_key(key))
            text += field_cipher_encrypt_hex(cipher_key, value).value_or("");  // never the clear text
        else
            text += listed_text(value);  // a stored line break never starts a line of the listing
        text += "\r\n";
    });
    return text;
}

}  // namespace

int nvram_delgroup(const char *list, char *out, int out_size)
{
    if (out && out_size > 0)
        out[0] = '\0';
    if (!list)
        return -1;
    std::string removed_groups;
    int removed = 0;
    StoreState &s = store();
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        std::string_view rest(list);
        while (!rest.empty()) {
            size_t comma = rest.find(',');
            std::string_view group = rest.substr(0, comma);
            rest.remove_prefix(comma == std::string_view::npos ? rest.size() : comma + 1);
            if (group.empty())
                continue;  // an empty item would name every key
            std::vector<std::string> keys;
            for_each_locked(s, [&](const std::string &key, const std::string &) {
                if (key_in_group(key, group))
                    keys.push_back(key);
            });
            for (const auto &k : keys)
                erase_locked(s, k);
            if (!keys.empty()) {
                removed_groups.append(group);
                removed_groups += '\n';
                removed += static_cast<int>(keys.size());
            }
        }
        if (removed > 0)
            mark_modified_locked(s);
    }
    if (out && out_size > 0)
        copy_whole_lines(removed_groups, out, out_size);
    return removed;
}

int list_nvram_param(const char *group, char *out, int size)
{
    if (!out || size <= 0)
        return -1;
    return copy_whole_lines(listing(group, nullptr), out, size);
}

int list_nvram_param_withAES(const char *key, const char *group, char *out, int size)
{
    if (!out || size <= 0)
        return -1;
    return copy_whole_lines(listing(group, key ? key : ""), out, size);
}

int copy_param_to_fd(FILE *stream)
{
    if (!stream)
        return -1;
    std::vector<std::pair<std::string, std::string>> entries;
    {
        StoreState &s = store();
        std::lock_guard<std::mutex> lock(s.mutex);
        // The product number leads, so a reader finds it without scanning the whole body.
        if (const std::string *prod = find_locked(s, "Brand.ProdNbr"))
            entries.emplace_back("Brand.ProdNbr", *prod);
        for_each_locked(s, [&](const std::string &key, const std::string &value) {
            if (!is_property_key(key) && key != "Brand.ProdNbr")
                entries.emplace_back(key, value);
        });
    }
    std::string body = backup_body(entries);
    bool ok = std::fwrite(body.data(), 1, body.size(), stream) == body.size();
    ok = std::fflush(stream) == 0 && ok;
    return ok ? 0 : -1;
}

int restore_param_from_client(const char *buf, int len)
{
    if (!buf || len <= 0)
        return -1;
    auto entries = parse_backup_body(std::string_view(buf, static_cast<size_t>(len)));
    if (!entries) {
        sys_log(LOG_ERR, "settings restore: body refused (format or checksum)");
        return -1;
    }
    StoreState &s = store();
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        // Properties. belong to this camera; every other key takes the body's value, and keys the
        // body does not hold (a backup of older firmware) read their defaults.
        std::erase_if(s.values, [](const auto &kv) { return !is_property_key(kv.first); });
        std::erase_if(s.deleted, [](const std::string &key) { return !is_property_key(key); });
        for (auto &[key, value] : *entries) {
            if (is_property_key(key))
                continue;
            auto d = s.defaults.find(key);
            if (d != s.defaults.end() && d->second == value)
                continue;  // it keeps following its default
            s.values[key] = value;
        }
        mark_modified_locked(s);
    }
    return write_store(true) == 0 ? 1000 : -1;
}

int restore_file_safe_get(const char *buf, const char *key, char *out, int out_size)
{
    if (!out || out_size <= 0)
        return -1;
    out[0] = '\0';
    if (!buf || !key)
        return -1;
    auto value = find_backup_key(buf, key);
    if (!value)
        return -1;
    size_t n = std::min(value->size(), static_cast<size_t>(out_size) - 1);
    std::memcpy(out, value->data(), n);
    out[n] = '\0';
    return 0;
}
