// A fresh directory under /tmp for one test, removed with everything in it at the end.
// It does not change the process's path root: the platform or a host process is given it.
#pragma once
#include <optional>
#include <string>
#include <string_view>

class TempRoot {
public:
    TempRoot();  // throws std::runtime_error when no directory can be made
    ~TempRoot();
    TempRoot(const TempRoot &) = delete;
    TempRoot &operator=(const TempRoot &) = delete;

    const std::string &dir() const { return dir_; }
    // Native path of a system path ("/tmp/www/x") under this directory.
    std::string path(std::string_view system_path) const;
    // The whole content of the file at a system path under this directory; nullopt when it cannot be read.
    std::optional<std::string> read(std::string_view system_path) const;

private:
    std::string dir_;
};
