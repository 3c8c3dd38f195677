// camcgi-host on the simulated camera with an administrator, and the card's recordings as files
// under its root, for the HTTP tests of the recording lists, playback and storage CGIs.
#pragma once
#include "tests/support/host_process.h"
#include "tests/support/http_client.h"
#include "tests/support/wait.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

inline constexpr char kAdminAuth[] = "Authorization: Basic YWRtaW46YWRtaW4=\r\n";  // admin:admin

class RecordingHost : public ::testing::Test {
protected:
    explicit RecordingHost(std::vector<std::string> extra = {}) : host(with_admin(std::move(extra))) {}
    void SetUp() override { ASSERT_TRUE(host.started()) << host.error(); }

    static std::vector<std::string> with_admin(std::vector<std::string> extra)
    {
        std::vector<std::string> args = {"--product", "MD8563", "--set", "user.username=admin", "--set",
                                         "user.password=admin", "--set", "user.group=administrator", "--set",
                                         "user.ptzcontrol=ptz"};
        args.insert(args.end(), extra.begin(), extra.end());
        return args;
    }

    std::string native(const std::string &system_path) const { return host.root().path(system_path); }
    // A file of bytes bytes (a repeating pattern) at a system path, its folders made.
    void put(const std::string &system_path, size_t bytes) const
    {
        std::string data(bytes, '\0');
        for (size_t i = 0; i < bytes; ++i)
            data[i] = static_cast<char>('a' + i % 23);
        put_text(system_path, data);
    }
    void put_text(const std::string &system_path, const std::string &text) const
    {
        std::filesystem::create_directories(std::filesystem::path(native(system_path)).parent_path());
        std::ofstream(native(system_path), std::ios::binary) << text;
    }
    void folder(const std::string &system_path) const { std::filesystem::create_directories(native(system_path)); }
    bool exists(const std::string &system_path) const { return std::filesystem::exists(native(system_path)); }
    std::string text(const std::string &system_path) const
    {
        std::ifstream in(native(system_path), std::ios::binary);
        std::ostringstream out;
        out << in.rdbuf();
        return out.str();
    }

    std::optional<HttpResponse> get(const std::string &target, const std::string &extra = "")
    {
        return http_exchange(host.port(), http_get(target, kAdminAuth + extra), 20000);
    }
    std::string body(const std::string &target)
    {
        std::optional<HttpResponse> r = get(target);
        return r ? r->body : "<no response>";
    }
    // The lines a simulated log holds that start with prefix.
    std::vector<std::string> log_lines(const std::string &log, const std::string &prefix = "") const
    {
        std::vector<std::string> lines;
        std::istringstream in(text("/.sim/" + log));
        for (std::string line; std::getline(in, line);)
            if (line.rfind(prefix, 0) == 0)
                lines.push_back(line);
        return lines;
    }

    // The lines of a log the simulated camera writes on its own thread, once it holds count of
    // them (or what it holds after the wait).
    std::vector<std::string> log_lines_once(const std::string &log, const std::string &prefix, size_t count) const
    {
        wait_until([&] { return log_lines(log, prefix).size() >= count; });
        return log_lines(log, prefix);
    }

    HostProcess host;
};
