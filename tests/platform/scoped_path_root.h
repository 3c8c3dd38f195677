// A fresh directory made the process's path root for one test; removed with everything in it after.
#pragma once
#include "platform/path_root.h"

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>

class ScopedPathRoot {
public:
    ScopedPathRoot()
    {
        // Kept short and under /tmp so Unix socket paths inside it fit sun_path.
        char tmpl[] = "/tmp/camcgi-test-XXXXXX";
        if (!mkdtemp(tmpl))
            throw std::runtime_error("mkdtemp failed");
        dir_ = tmpl;
        set_path_root(dir_);
    }
    ~ScopedPathRoot()
    {
        set_path_root("");
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
    ScopedPathRoot(const ScopedPathRoot &) = delete;
    ScopedPathRoot &operator=(const ScopedPathRoot &) = delete;

    const std::string &dir() const { return dir_; }
    // Native path of a system path under this root.
    std::string path(std::string_view system_path) const { return dir_ + std::string(system_path); }

private:
    std::string dir_;
};
