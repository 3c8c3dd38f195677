// The simulated camera behind camcgi-host for the administration CGIs' tests: requests as the
// default account (admin, the super user), multipart uploads, and the files, settings and logs
// the simulated camera keeps under the host's root.
#pragma once
#include "tests/support/firmware_packages.h"
#include "tests/support/host_process.h"
#include "tests/support/http_client.h"
#include "tests/support/wait.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <vector>

inline constexpr char kAdminAuth[] = "Authorization: Basic YWRtaW46YWRtaW4=\r\n";  // admin:admin

class AdminHost {
public:
    explicit AdminHost(std::vector<std::string> args = {"--product", "MD8563"}) : host_(std::move(args)) {}
    bool started() const { return host_.started(); }
    const std::string &error() const { return host_.error(); }
    HostProcess &host() { return host_; }
    uint16_t port() const { return host_.port(); }

    std::optional<HttpResponse> get(const std::string &target, const std::string &auth = kAdminAuth)
    {
        return http_exchange(host_.port(), http_get(target, auth), 20000);
    }
    std::string body(const std::string &target) { return get(target).value_or(HttpResponse{}).body; }
    std::optional<HttpResponse> upload(const std::string &target, const std::string &content,
                                       const std::string &file_name = "upload.bin", const std::string &auth = kAdminAuth)
    {
        return http_exchange(host_.port(), http_post(target, multipart_type(), multipart_body(content, file_name), auth),
                             20000);
    }

    // The stored value of key as an administrator lists it, or "(none)".
    std::string setting(const std::string &key)
    {
        std::istringstream listing(body("/param.cgi?action=list&group=" + key));
        for (std::string line; std::getline(listing, line);) {
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            if (line.rfind(key + "=", 0) == 0)
                return line.substr(key.size() + 1);
        }
        return "(none)";
    }

    std::string path(const std::string &system_path) const { return host_.root().path(system_path); }
    std::optional<std::string> file(const std::string &system_path) const
    {
        std::ifstream in(path(system_path), std::ios::binary);
        if (!in)
            return std::nullopt;
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    void put(const std::string &system_path, const std::string &content) const
    {
        std::filesystem::create_directories(std::filesystem::path(path(system_path)).parent_path());
        std::ofstream(path(system_path), std::ios::binary) << content;
    }
    // Permission bits of a file, or -1 when it is missing.
    int mode(const std::string &system_path) const
    {
        struct stat st;
        return ::stat(path(system_path).c_str(), &st) == 0 ? static_cast<int>(st.st_mode & 07777) : -1;
    }
    // The names in a folder of the root that start with prefix.
    std::vector<std::string> names(const std::string &system_dir, const std::string &prefix) const
    {
        std::vector<std::string> out;
        std::error_code ec;
        for (const auto &e : std::filesystem::directory_iterator(path(system_dir), ec))
            if (e.path().filename().string().rfind(prefix, 0) == 0)
                out.push_back(e.path().filename().string());
        return out;
    }
    // The lines of <root>/.sim/<name>.
    std::vector<std::string> log(const std::string &name) const
    {
        std::vector<std::string> lines;
        std::istringstream in(file("/.sim/" + name).value_or(""));
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        return lines;
    }
    bool logged(const std::string &name, const std::string &line) const
    {
        for (const std::string &l : log(name))
            if (l == line)
                return true;
        return false;
    }

private:
    HostProcess host_;
};
