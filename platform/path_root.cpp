#include "platform/path_root.h"

namespace {
std::string g_root;  // empty means the real root
}

void set_path_root(std::string_view dir)
{
    std::string r(dir);
    while (!r.empty() && r.back() == '/')
        r.pop_back();
    g_root = r;
}

const std::string &path_root()
{
    return g_root;
}

std::string root_path(std::string_view system_path)
{
    if (system_path.empty() || system_path.front() != '/')
        return std::string(system_path);
    return g_root + std::string(system_path);
}
