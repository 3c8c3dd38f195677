#include "settings/accounts.h"

#include "camcgi/httpd.h"
#include "core/token_parsing.h"
#include "platform/account_validators.h"
#include "platform/nvram.h"

#include <algorithm>
#include <optional>
#include <vector>

namespace camcgi {

namespace {
// In the order they are stored.
const char *const kLists[] = {"user.username", "user.password", "user.group", "user.ptzcontrol"};
constexpr int kFields = 4;

struct Account {
    std::string field[kFields];  // name, password, group, PTZ entry
};

std::string text_of(const char *text)
{
    return text ? text : "";
}

// One account per name; a list shorter than the names gives empty entries. An empty name list
// holds no account. Nothing when a list cannot be split.
std::optional<std::vector<Account>> read_accounts()
{
    Tokens lists[kFields];
    for (int k = 0; k < kFields; ++k) {
        lists[k].reset(token_parsing(nvram_safe_get("%s", kLists[k]).c_str(), ","));
        if (!lists[k])
            return std::nullopt;
    }
    const TokenList &names = *lists[0];
    int count = names.count == 1 && names.tokens[0] && !names.tokens[0][0] ? 0 : names.count;
    std::vector<Account> accounts(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        for (int k = 0; k < kFields; ++k) {
            if (i >= lists[k]->count)
                continue;
            if (!lists[k]->tokens[i])
                return std::nullopt;  // a token that could not be copied would be lost
            accounts[static_cast<size_t>(i)].field[k] = lists[k]->tokens[i];
        }
    }
    return accounts;
}

// Stores the four lists in their order; false, with nothing stored, when one would be too long.
bool store_accounts(const std::vector<Account> &accounts)
{
    std::string lists[kFields];
    for (int k = 0; k < kFields; ++k) {
        for (size_t i = 0; i < accounts.size(); ++i)
            lists[k] += (i ? "," : "") + accounts[i].field[k];
        if (lists[k].size() > kAccountListMax)
            return false;
    }
    for (int k = 0; k < kFields; ++k)
        nvram_set(kLists[k], lists[k].c_str());
    return true;
}

bool fields_valid(const std::string &user, const std::string &password, const std::string &group,
                  const std::string &ptz)
{
    return validate_user_pass(user.c_str(), kValidateUserName) != CGI_INVALID &&
           validate_user_pass(password.c_str(), kValidatePassword) != CGI_INVALID &&
           validate_grp(group.c_str()) != CGI_INVALID && validate_sgrp(ptz.c_str()) != CGI_INVALID;
}
}  // namespace

std::string super_user_name()
{
    std::string name = nvram_safe_get("user.superusername");
    return name.empty() ? "admin" : name;
}

int update_user(const char *user_text, const char *password_text, const char *group_text, const char *ptz_text)
{
    std::string user = text_of(user_text), password = text_of(password_text), group = text_of(group_text),
                ptz = text_of(ptz_text);
    std::string super = super_user_name();
    if (!fields_valid(user, password, group, ptz))
        return CGI_FAIL;
    if (user == super && (group == "viewer" || ptz.empty()))
        return CGI_FAIL;
    std::optional<std::vector<Account>> accounts = read_accounts();
    if (!accounts)
        return CGI_FAIL;
    bool found = false;
    for (Account &a : *accounts)
        if (a.field[0] == user) {
            a = Account{{user, password, group, ptz}};
            found = true;
        }
    // Too long: the lists stay as they were. The super user's password set by any path ends
    // the first-time window of initialpwdgrp.cgi.
    if (store_accounts(*accounts) && found && user == super)
        nvram_set_no_modify_flag("Login.Reset", "no");
    return CGI_DONE;
}

int add_user(const char *user_text, const char *password_text, const char *group_text, const char *ptz_text)
{
    std::string user = text_of(user_text), password = text_of(password_text), group = text_of(group_text),
                ptz = text_of(ptz_text);
    if (!fields_valid(user, password, group, ptz))
        return CGI_FAIL;
    std::optional<std::vector<Account>> accounts = read_accounts();
    if (!accounts || accounts->size() >= kMaxAccounts)
        return CGI_FAIL;
    if (std::any_of(accounts->begin(), accounts->end(), [&](const Account &a) { return a.field[0] == user; }))
        return CGI_FAIL;
    accounts->push_back(Account{{user, password, group, ptz}});
    return store_accounts(*accounts) ? CGI_DONE : CGI_FAIL;
}

int remove_user(const char *user_text)
{
    std::string user = text_of(user_text);
    if (validate_user_pass(user.c_str(), kValidateUserName) == CGI_INVALID || user == super_user_name())
        return CGI_FAIL;
    std::optional<std::vector<Account>> accounts = read_accounts();
    if (!accounts)
        return CGI_FAIL;
    std::erase_if(*accounts, [&](const Account &a) { return a.field[0] == user; });
    store_accounts(*accounts);
    return CGI_DONE;
}

std::vector<AccountEntry> account_entries()
{
    std::vector<AccountEntry> out;
    if (std::optional<std::vector<Account>> accounts = read_accounts())
        for (const Account &a : *accounts)
            out.push_back({a.field[0], a.field[1], a.field[2]});
    return out;
}

std::vector<std::string> changed_accounts(const std::vector<AccountEntry> &before,
                                          const std::vector<AccountEntry> &after)
{
    std::vector<std::string> changed;
    for (const AccountEntry &b : before)
        if (std::find(after.begin(), after.end(), b) == after.end())
            changed.push_back(b.name);
    return changed;
}

}  // namespace camcgi
