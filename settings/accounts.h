// The camera's accounts: four parallel comma-separated lists (user.username, user.password,
// user.group, user.ptzcontrol), edited only by these three operations. Each returns 1000 done
// (also when no account had the name) or 1002 refused with nothing stored.
#pragma once
#include <string>
#include <vector>

namespace camcgi {
constexpr int kMaxAccounts = 20;
constexpr size_t kAccountListMax = 1023;  // a stored list is at most this long

// The account named by user.superusername, "admin" when that is empty.
std::string super_user_name();

// Every account named user gets the new password, group and PTZ entry. The super user keeps a
// group other than "viewer" and its PTZ entry. A list that would grow too long stores nothing.
// Storing the super user's account ends the first-time password window (Login.Reset "no").
int update_user(const char *user, const char *password, const char *group, const char *ptzcontrol);
// A new account after the others; refused at 20 accounts, for a name already used (letter case
// counts) and when a list would grow too long.
int add_user(const char *user, const char *password, const char *group, const char *ptzcontrol);
// Removes every account named user; the super user stays.
int remove_user(const char *user);

// The stored accounts, each as {name, password, group}, in list order; empty when a list cannot
// be split.
struct AccountEntry {
    std::string name, password, group;
    bool operator==(const AccountEntry &) const = default;
};
std::vector<AccountEntry> account_entries();
// Names of before's accounts that after lacks or holds with another password or group: the
// accounts whose login sessions a change must end.
std::vector<std::string> changed_accounts(const std::vector<AccountEntry> &before,
                                          const std::vector<AccountEntry> &after);
}  // namespace camcgi
