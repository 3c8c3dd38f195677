// The caller's right to see password values in listings.
#include "settings/listing_rights.h"

#include "core/http_auth.h"
#include "core/token_parsing.h"
#include "platform/nvram.h"
#include "platform/nvram_format.h"
#include "settings/accounts.h"

#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace camcgi {

namespace {
constexpr int kRecordText = 64;  // user_name and password of the request record

bool g_caller_super = false;  // request thread only


// The group of the first listed account with this name and password, as the account check
// walks the lists; empty when there is none.
std::string account_group(const std::string &user, const std::string &password)
{
    static const char *const kLists[] = {"user.username", "user.password", "user.group", "user.ptzcontrol"};
    Tokens lists[4];
    for (int k = 0; k < 4; ++k) {
        lists[k].reset(token_parsing(nvram_safe_get("%s", kLists[k]).c_str(), ","));
        if (!lists[k])
            return {};
    }
    for (int i = 0;; ++i) {
        for (const Tokens &t : lists)
            if (i >= t->count || !t->tokens[i])
                return {};
        if (user == lists[0]->tokens[i] && password == lists[1]->tokens[i])
            return lists[2]->tokens[i];
    }
}
}

bool caller_is_administrator(const char *authorization)
{
    if (!authorization)
        return false;
    char user[kRecordText] = {};
    char password[kRecordText] = {};
    query_password_username(authorization, user, password);
    if (!user[0] || !password[0])
        return false;  // not proved by this request, or nothing to prove it with
    std::string mac_name = nvram_safe_get("user.username_from_mac");
    if (!mac_name.empty() && mac_name == user && nvram_safe_get("user.password_from_mac") == password)
        return true;
    return account_group(user, password) == "administrator";
}

bool caller_is_super_user(const char *authorization)
{
    if (!authorization)
        return false;
    char user[kRecordText] = {};
    char password[kRecordText] = {};
    query_password_username(authorization, user, password);
    // The MAC-derived account passes every level its rule guards, as the super user does.
    std::string mac_name = nvram_safe_get("user.username_from_mac");
    bool mac = !mac_name.empty() && mac_name == user && nvram_safe_get("user.password_from_mac") == password;
    bool super = user[0] && password[0] &&
                 (mac || (user == super_user_name() && !account_group(user, password).empty()));
    std::memset(password, 0, sizeof password);
    return super;
}

void note_listing_caller(const char *authorization)
{
    g_caller_super = caller_is_super_user(authorization);
}

bool take_listing_caller_is_super()
{
    bool super = g_caller_super;
    g_caller_super = false;
    return super;
}

int drop_password_lines(char *text, int len)
{
    if (!text || len <= 0)
        return 0;
    // A listing escapes the line breaks of values, so each line is one key and its value.
    std::string_view in(text, static_cast<size_t>(len));
    size_t out = 0;
    size_t pos = 0;
    while (pos < in.size()) {
        size_t end = in.find("\r\n", pos);
        end = end == std::string_view::npos ? in.size() : end + 2;
        std::string_view line = in.substr(pos, end - pos);
        size_t eq = line.find('=');
        std::string_view key = line.substr(0, eq == std::string_view::npos ? 0 : eq);
        if (key.empty() || !is_password_key(key)) {
            std::memmove(text + out, line.data(), line.size());
            out += line.size();
        }
        pos = end;
    }
    text[out] = '\0';
    return static_cast<int>(out);
}

}  // namespace camcgi
