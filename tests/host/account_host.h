// A camera with an account of every group: a viewer, an operator, a second administrator who
// is not the super user, and the super user; and pages of the page tree with texts of their own.
#pragma once
#include "tests/support/host_process.h"
#include "tests/support/http_client.h"

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

// The host's arguments for the accounts, and more after them.
inline std::vector<std::string> accounts(std::vector<std::string> more = {})
{
    std::vector<std::string> args = {"--set", "user.username=admin,admin2,oper,view",
                                     "--set", "user.password=adminpw,admin2pw,operpw,viewpw",
                                     "--set", "user.group=administrator,administrator,operator,viewer",
                                     "--set", "user.ptzcontrol=ptz,ptz,no,no",
                                     "--set", "user.superusername=admin"};
    args.insert(args.end(), more.begin(), more.end());
    return args;
}

// A page of the page tree with a text of its own, written once the host serves requests (and
// so has built the tree).
inline bool put_page(const HostProcess &host, const std::string &name, const std::string &text)
{
    if (!http_exchange(host.port(), http_get("/index.asp")))
        return false;
    std::filesystem::path file = host.root().path("/tmp/www/" + name);
    std::filesystem::create_directories(file.parent_path());
    std::ofstream out(file);
    out << text;
    return static_cast<bool>(out);
}
