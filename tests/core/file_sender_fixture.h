// A started platform and library over a fresh root, and a socket pair standing for a client,
// for tests of the file senders and the page tree.
#pragma once
#include "camcgi/httpd.h"
#include "core/file_sender.h"
#include "platform/files.h"
#include "platform/path_root.h"
#include "platform/platform.h"
#include "tests/support/temp_root.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <map>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

constexpr char kBuildDate[] = "Tue, 02 Jan 2024 03:04:05 GMT";

// Bytes 0, 1, ... 250, 0, 1, ...: every offset is told apart within 251 bytes.
inline std::string patterned(size_t n)
{
    std::string s(n, '\0');
    for (size_t i = 0; i < n; ++i)
        s[i] = static_cast<char>(i % 251);
    return s;
}

using Settings = std::map<std::string, std::string>;

class LibraryRoot {
public:
    explicit LibraryRoot(Settings settings = {})
    {
        PlatformOptions options;
        options.root = root_.dir();
        options.simulate = true;
        options.settings = std::move(settings);
        options.settings.emplace("Properties.Firmware.BuildDate", kBuildDate);
        std::string error;
        started_ = platform_start(options, &error) && cgi_lib_init() == 0;
        EXPECT_TRUE(started_) << error;
    }
    ~LibraryRoot()
    {
        EXPECT_TRUE(camcgi::wait_file_senders_idle(30000)) << "a sender thread still runs";
        cgi_lib_uninit();
        platform_stop();
    }
    LibraryRoot(const LibraryRoot &) = delete;
    LibraryRoot &operator=(const LibraryRoot &) = delete;

    const TempRoot &root() const { return root_; }
    // Writes a file at a system path under the root, making its folders.
    void put(const std::string &system_path, const std::string &content) const
    {
        std::filesystem::path native(root_.path(system_path));
        std::filesystem::create_directories(native.parent_path());
        FILE *f = fopen(native.c_str(), "wb");
        ASSERT_NE(f, nullptr) << native;
        fwrite(content.data(), 1, content.size(), f);
        fclose(f);
    }

private:
    TempRoot root_;
    bool started_ = false;
};

// A connected socket pair: the record gets one end, the test reads the other as the client.
class FakeClient {
public:
    explicit FakeClient(int type = SOCK_STREAM, const char *peer = "10.0.0.5")
    {
        EXPECT_EQ(socketpair(AF_UNIX, type, 0, fds_), 0);
        std::memset(&conn, 0, sizeof conn);
        conn.fd = fds_[0];
        snprintf(conn.peer_ip, sizeof conn.peer_ip, "%s", peer);
    }
    ~FakeClient()
    {
        if (!conn.taken_over && fds_[0] >= 0)
            close(fds_[0]);  // nobody took the server end over
        if (fds_[1] >= 0)
            close(fds_[1]);
    }
    FakeClient(const FakeClient &) = delete;
    FakeClient &operator=(const FakeClient &) = delete;

    void range(uint32_t start, uint32_t end)
    {
        conn.range_requested = 1;
        conn.range_start = start;
        conn.range_end = end;
    }
    // The client goes away before anything is sent.
    void hang_up()
    {
        close(fds_[1]);
        fds_[1] = -1;
    }
    // Everything until the sender closes; stops after timeout_ms of silence.
    std::string read_all(int timeout_ms = 10000, bool *closed = nullptr)
    {
        std::string out;
        std::vector<char> buf(65536);
        for (;;) {
            struct pollfd p = {fds_[1], POLLIN, 0};
            if (poll(&p, 1, timeout_ms) <= 0)
                break;
            ssize_t n = recv(fds_[1], buf.data(), buf.size(), 0);
            if (n <= 0) {
                if (closed)
                    *closed = true;
                break;
            }
            out.append(buf.data(), static_cast<size_t>(n));
        }
        return out;
    }
    // Sizes of the records a packet socket received, until the close.
    std::vector<size_t> read_pieces(std::string *bytes)
    {
        std::vector<size_t> sizes;
        std::vector<char> buf(65536);
        for (;;) {
            struct pollfd p = {fds_[1], POLLIN, 0};
            if (poll(&p, 1, 10000) <= 0)
                break;
            ssize_t n = recv(fds_[1], buf.data(), buf.size(), 0);
            if (n <= 0)
                break;
            sizes.push_back(static_cast<size_t>(n));
            bytes->append(buf.data(), static_cast<size_t>(n));
        }
        return sizes;
    }

    httpd_fd conn;

private:
    int fds_[2] = {-1, -1};
};
