#include "tests/support/temp_root.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

TempRoot::TempRoot()
{
    // Short and under /tmp, so that Unix socket paths inside it fit sun_path.
    char tmpl[] = "/tmp/camcgi-test-XXXXXX";
    if (!mkdtemp(tmpl))
        throw std::runtime_error("mkdtemp failed");
    dir_ = tmpl;
}

TempRoot::~TempRoot()
{
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
}

std::string TempRoot::path(std::string_view system_path) const
{
    std::string p = dir_;
    if (system_path.empty() || system_path.front() != '/')
        p += '/';
    p += system_path;
    return p;
}

std::optional<std::string> TempRoot::read(std::string_view system_path) const
{
    std::ifstream in(path(system_path), std::ios::binary);
    if (!in)
        return std::nullopt;
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}
