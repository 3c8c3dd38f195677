// The adds and modifies of server.cgi, one pair per server kind. Each reads its fields from the
// key table, checks them in order, leaves its one result object in getparam_result and returns 1
// after a stored change, 0 after a refusal. key is the session's private key ("" without one).
#pragma once
#include <string>
#include <string_view>

namespace camcgi {

int g_S_ServerAddSmtp(const char *key);
int g_S_ServerModifySmtp(const char *key);
int g_S_ServerAddFTP(const char *key);
int g_S_ServerModifyFtp(const char *key);
int g_S_ServerAddNetworkStorage(const char *key);
int g_S_ServerModifyNetworkStorage(const char *key);
int g_S_ServerAddSd();
int g_S_ServerModifySd();

// The result object as the reply, replacing whatever getparam_result held.
void put_server_reply(std::string_view reply);
inline constexpr char kMsgServerNotExisted[] = "The server has not existed.";

// The parts of a share location: "\\host\share\folder\sub" gives host, share and "folder/sub".
struct ShareLocation {
    std::string host, share, folder;
};
ShareLocation split_share_location(std::string_view location);

}  // namespace camcgi
