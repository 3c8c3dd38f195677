// The simulated camera for tests of the settings pipeline and the parameter CGIs: a request's
// fields in the key table, a connection whose reply the test reads, clean page marks.
#pragma once
#include "camcgi/httpd.h"
#include "settings/pipeline.h"
#include "tests/settings/applier_fixture.h"

#include <fcntl.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>

class SettingsPipeline : public SimulatedCamera {
protected:
    void start(const std::map<std::string, std::string> &settings = {})
    {
        SimulatedCamera::start(settings);
        for (PageReloadRow *row = validate_page_reloads; row->key_list; ++row)
            row->dirty = 0;
        setparam_result[0] = '\0';
        ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fds_), 0);
        conn = {};
        conn.fd = fds_[0];
        conn.stream = fdopen(dup(fds_[0]), "r+");
        ASSERT_NE(conn.stream, nullptr);
        std::snprintf(conn.peer_ip, sizeof conn.peer_ip, "%s", "127.0.0.1");
        std::snprintf(conn.method, sizeof conn.method, "%s", "GET");
    }
    void TearDown() override
    {
        init_cgi(nullptr);
        if (conn.stream)
            fclose(conn.stream);
        if (fds_[0] >= 0)
            ::close(fds_[0]);
        if (fds_[1] >= 0)
            ::close(fds_[1]);
        SimulatedCamera::TearDown();
    }

    // The request's fields, parsed as a query into the key table.
    void fields(const std::string &query)
    {
        init_cgi(nullptr);
        query_ = query;
        init_cgi(query_.data());
    }
    // Everything written to the connection so far.
    std::string reply()
    {
        if (conn.stream)
            fflush(conn.stream);
        std::string out;
        char buf[4096];
        int flags = fcntl(fds_[1], F_GETFL);
        fcntl(fds_[1], F_SETFL, flags | O_NONBLOCK);
        for (ssize_t n; (n = ::read(fds_[1], buf, sizeof buf)) > 0;)
            out.append(buf, static_cast<size_t>(n));
        fcntl(fds_[1], F_SETFL, flags);
        return out;
    }
    // Everything written until the connection is shut down for writing; what came when it
    // stays silent for timeout_ms.
    std::string reply_until_shut(int timeout_ms = 5000)
    {
        std::string out;
        char buf[4096];
        for (;;) {
            struct pollfd p = {fds_[1], POLLIN, 0};
            if (::poll(&p, 1, timeout_ms) <= 0)
                return out;
            ssize_t n = ::read(fds_[1], buf, sizeof buf);
            if (n <= 0)
                return out;
            out.append(buf, static_cast<size_t>(n));
        }
    }
    static bool dirty(const char *page)
    {
        for (PageReloadRow *row = validate_page_reloads; row->key_list; ++row)
            if (std::string(row->page) == page && row->dirty)
                return true;
        return false;
    }
    static int dirty_count()
    {
        int n = 0;
        for (PageReloadRow *row = validate_page_reloads; row->key_list; ++row)
            n += row->dirty;
        return n;
    }
    static std::string get(const char *key) { return nvram_safe_get("%s", key); }

    httpd_fd conn{};

private:
    int fds_[2] = {-1, -1};
    std::string query_;
};
