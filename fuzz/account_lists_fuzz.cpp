// The account operations on request texts: whatever the input, a refusal stores nothing, a
// stored list stays under 1,024 characters with one entry per account in each of the four
// lists, at most 20 accounts of distinct names, and the super user keeps its group and PTZ entry.
#include "core/token_parsing.h"
#include "fuzz/fuzz_input.h"
#include "platform/nvram.h"
#include "platform/path_root.h"
#include "settings/accounts.h"

#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>
#include <unistd.h>

using namespace camcgi;

namespace {
char g_root[] = "/tmp/camcgi-fuzz-XXXXXX";
void remove_root()
{
    rmdir(g_root);
}

const char *const kLists[] = {"user.username", "user.password", "user.group", "user.ptzcontrol"};

std::vector<std::string> entries(const char *key)
{
    std::vector<std::string> out;
    Tokens t(token_parsing(nvram_safe_get("%s", key).c_str(), ","));
    for (int i = 0; t && i < t->count; ++i)
        out.emplace_back(t->tokens[i] ? t->tokens[i] : "");
    return out;
}

// The next text of the input, up to a NUL.
std::string next_text(const uint8_t *&data, size_t &size)
{
    std::string text;
    while (size && *data) {
        text += static_cast<char>(*data++);
        --size;
    }
    if (size) {
        ++data;
        --size;
    }
    return text;
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    if (!mkdtemp(g_root))
        std::abort();
    std::atexit(remove_root);
    set_path_root(g_root);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    int op = data[0] % 3;
    bool unequal = data[0] & 0x80;
    ++data;
    --size;
    nvram_set("user.superusername", "");
    nvram_set("user.username", "admin,oper,view");
    nvram_set("user.password", unequal ? "adminpw" : "adminpw,operpw,viewpw");
    nvram_set("user.group", unequal ? "administrator,operator,viewer,stray" : "administrator,operator,viewer");
    nvram_set("user.ptzcontrol", "ptz,,ptz");
    std::string before[4];
    for (int k = 0; k < 4; ++k)
        before[k] = nvram_safe_get("%s", kLists[k]);

    std::string user = next_text(data, size), password = next_text(data, size), group = next_text(data, size),
                ptz = next_text(data, size);
    int result = op == 0   ? update_user(user.c_str(), password.c_str(), group.c_str(), ptz.c_str())
                 : op == 1 ? add_user(user.c_str(), password.c_str(), group.c_str(), ptz.c_str())
                           : remove_user(user.c_str());
    if (result != 1000 && result != 1002)
        std::abort();
    for (int k = 0; k < 4; ++k) {
        std::string now = nvram_safe_get("%s", kLists[k]);
        if ((result == 1002 && now != before[k]) || now.size() > kAccountListMax)
            std::abort();
    }
    std::vector<std::string> names = entries("user.username"), groups = entries("user.group"),
                             ptzs = entries("user.ptzcontrol");
    if (result == 1000 && (entries("user.password").size() != names.size() || groups.size() != names.size() ||
                           ptzs.size() != names.size()))
        std::abort();
    if (names.size() > kMaxAccounts || std::set<std::string>(names.begin(), names.end()).size() != names.size())
        std::abort();
    if (names.empty() || names[0] != "admin" || groups[0] == "viewer" || ptzs[0] != "ptz")
        std::abort();
    return 0;
}
