#include "settings/ip_filter.h"

#include "core/message_pages.h"
#include "core/template_engine.h"
#include "core/token_parsing.h"
#include "platform/ip_address.h"
#include "platform/nvram.h"
#include "platform/timed_io.h"
#include "settings/admin_replies.h"
#include "settings/applier_text.h"
#include "settings/handler_common.h"
#include "settings/param_cgis.h"
#include "settings/pipe_commands.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <strings.h>
#include <vector>

namespace camcgi {

namespace {
constexpr char kEnabledKey[] = "Network.Filter.Enabled";
constexpr char kPolicyKey[] = "Network.Filter.Input.Policy";
constexpr char kListKey[] = "Network.Filter.Input.AcceptAddresses";
constexpr size_t kListLimit = 800;    // the stored list and an addition stay shorter than this
constexpr size_t kSubnetEntryMax = 19; // an IPv4 network entry is shorter than this
constexpr size_t kAddressText = 64;

// The entries of a list kept as one text, split at blanks; nullopt when it cannot be split.
std::optional<std::vector<std::string>> entries_of(const std::string &list)
{
    std::vector<std::string> entries;
    if (list.empty())
        return entries;
    Tokens tokens(token_parsing(list.c_str(), " "));
    if (!tokens)
        return std::nullopt;
    for (int i = 0; i < tokens->count; ++i) {
        if (!tokens->tokens[i])
            return std::nullopt;
        if (*tokens->tokens[i])
            entries.emplace_back(tokens->tokens[i]);
    }
    return entries;
}

std::string joined(const std::vector<std::string> &entries)
{
    std::string list;
    for (const std::string &e : entries)
        list += (list.empty() ? "" : " ") + e;
    return list;
}

// Whether a filter entry takes in the caller's address.
bool entry_matches(const std::string &entry, const std::string &caller)
{
    if (strcasecmp(entry.c_str(), caller.c_str()) == 0)
        return true;
    bool both_ipv6 = validate_IPv6_value(caller.c_str()) && validate_IPv6_value(entry.c_str());
    size_t slash = entry.find('/');
    if (!both_ipv6) {
        if (slash == std::string::npos || entry.size() >= kSubnetEntryMax)
            return false;
        return g_F_nChkIPInSubnet(caller.c_str(), entry.substr(0, slash).c_str(), std::atoi(entry.c_str() + slash + 1));
    }
    if (entry.find_first_of("%/") == std::string::npos)
        return false;
    if (strncasecmp(entry.c_str(), caller.c_str(), caller.size()) == 0)
        return true;
    // A network written with its prefix length holds every address of that prefix.
    return slash != std::string::npos &&
           g_F_nChkIPInSubnet(caller.c_str(), entry.substr(0, slash).c_str(), std::atoi(entry.c_str() + slash + 1));
}

// With the filter on, whether the list with this policy shuts the caller out.
bool shuts_out(const std::string &enabled, const std::string &policy, const std::vector<std::string> &list,
               const std::string &caller)
{
    if (strcasecmp(enabled.c_str(), "yes") != 0)
        return false;
    bool listed = false;
    for (const std::string &entry : list)
        listed = listed || entry_matches(entry, caller);
    return policy == "deny" ? listed : !listed;
}

std::string socket_peer(const httpd_fd *conn)
{
    char address[kAddressText] = {};
    if (!conn || getIPFromFD(conn->fd, address, 0) != 0)
        return {};
    return address;
}

void store_if_changed(const char *key, const std::string &value)
{
    if (nvram_safe_get("%s", key) != value)
        nvram_set(key, value.c_str());
}

int add_filter(httpd_fd *conn, const char *enable, const char *policy, const char *addresses, const char *caller)
{
    if ((enable && std::strcmp(enable, "yes") != 0 && std::strcmp(enable, "no") != 0) ||
        (policy && std::strcmp(policy, "allow") != 0 && std::strcmp(policy, "deny") != 0))
        return CGI_FAIL;
    std::string new_enabled = enable ? enable : nvram_safe_get("%s", kEnabledKey);
    std::string new_policy = policy ? policy : nvram_safe_get("%s", kPolicyKey);
    std::string stored = nvram_safe_get("%s", kListKey);
    std::optional<std::vector<std::string>> list = entries_of(stored);
    if (!list)
        return CGI_FAIL;
    if (addresses) {
        bool ipv6 = stored_is("Properties.IPv6.IPv6", "yes");
        if (validate_cidr(addresses, ipv6 ? 1 : 0) == CGI_INVALID || stored.size() + std::strlen(addresses) >= kListLimit)
            return CGI_FAIL;
        std::optional<std::vector<std::string>> added = entries_of(addresses);
        if (!added)
            return CGI_FAIL;
        const std::vector<std::string> before = *list;
        for (const std::string &entry : *added)
            if (std::find(before.begin(), before.end(), entry) == before.end())
                list->push_back(entry);
    }
    std::string who = caller ? std::string(caller) : socket_peer(conn);
    if (shuts_out(new_enabled, new_policy, *list, who))
        return CGI_FAIL;
    if (enable)
        store_if_changed(kEnabledKey, new_enabled);
    if (policy)
        store_if_changed(kPolicyKey, new_policy);
    if (addresses)
        store_if_changed(kListKey, joined(*list));
    return CGI_DONE;
}

// A removal is held to the rule of an addition, for the socket's own peer: a removed entry that
// took the caller in under "allow" would shut it out.
int store_remaining(httpd_fd *conn, const std::vector<std::string> &list)
{
    if (shuts_out(nvram_safe_get("%s", kEnabledKey), nvram_safe_get("%s", kPolicyKey), list, socket_peer(conn)))
        return CGI_FAIL;
    store_if_changed(kListKey, joined(list));
    return CGI_DONE;
}

int remove_filter(httpd_fd *conn, const char *address)
{
    if (!address)
        return CGI_FAIL;
    // Under "allow" the caller may not take out its own address, whatever else the list holds.
    if (setting_equals(kEnabledKey, "yes") && setting_equals(kPolicyKey, "allow") && socket_peer(conn) == address)
        return CGI_FAIL;
    std::optional<std::vector<std::string>> list = entries_of(nvram_safe_get("%s", kListKey));
    if (!list)
        return CGI_DONE;  // a list that cannot be split stays as it is
    std::erase_if(*list, [&](const std::string &entry) { return strcasecmp(entry.c_str(), address) == 0; });
    return store_remaining(conn, *list);
}

int removeall_filter(httpd_fd *conn)
{
    return store_remaining(conn, {});
}

int list_filter(httpd_fd *conn)
{
    std::string text = "Enabled=\"" + nvram_safe_get("%s", kEnabledKey) + "\"\nPolicy=\"" +
                       nvram_safe_get("%s", kPolicyKey) + "\"\nAcceptAddresses=\"" + nvram_safe_get("%s", kListKey) +
                       "\"\n";
    write_answer(conn, text, 1000);
    return CGI_DONE;
}

int run_action(httpd_fd *conn, const char *action)
{
    const char *enable = get_cgi("enable");
    const char *policy = get_cgi("policy");
    if (!action)
        return enable || policy ? add_filter(conn, enable, policy, get_cgi("ipaddress"), get_cgi("ConIP")) : CGI_DONE;
    if (std::strcmp(action, "add") == 0)
        return add_filter(conn, enable, policy, get_cgi("ipaddress"), get_cgi("ConIP"));
    if (std::strcmp(action, "removeall") == 0)
        return removeall_filter(conn);
    if (std::strcmp(action, "remove") == 0)
        return remove_filter(conn, get_cgi("ipaddress"));
    if (std::strcmp(action, "list") == 0)
        return list_filter(conn);
    return CGI_DONE;
}

}  // namespace

void restart_firewall()
{
    kill_processes_matching("iptables_restart");
    run_network_script(NetworkScriptVerb::iptables_restart);
}

extern "C" {

int ipfilter_cgi_in(const char *method, const char *url, httpd_fd *conn, const char *authorization, int content_length)
{
    // The page answered on the caller's behalf is one the caller may fetch.
    return check_redirect_page(cgi_in(method, url, conn, content_length, "ipfilter.cgi"), url, conn, authorization);
}

void ipfilter_cgi_out(const char *path, httpd_fd *conn)
{
    const char *action = get_cgi("action");
    const bool list = action && std::strcmp(action, "list") == 0;
    const int result = run_action(conn, action);
    const char *redirect = get_cgi("redirect");
    if (redirect) {
        if (result == CGI_DONE)
            update_www("asp/datetime.asp", 0);
        if (redirect_names_page(redirect)) {
            if (result == CGI_DONE) {
                send_redirect_page(conn, redirect);
            } else {
                send_cgi_error(conn, "[MSG_BLOCKSELFERR]", language_from_url(path).c_str(), nullptr, nullptr, 0);
            }
        }
    } else if (list) {
        write_answer(conn, "\r\n");
    } else if (result != CGI_DONE) {
        write_answer(conn, "FAIL\r\n");
    } else {
        update_www("asp/datetime.asp", 0);
        write_answer(conn, "OK\r\n");
    }
    if (result == CGI_DONE && !list)
        restart_firewall();
    init_cgi(nullptr);
}

}  // extern "C"

}  // namespace camcgi
