// A simulated camera under a fresh root for a benchmark program, removed when it ends; the one
// camera with the library the request benchmarks share, and quiet standard streams.
#pragma once
#include "camcgi/httpd.h"
#include "platform/command_runner.h"
#include "platform/nvram.h"
#include "platform/platform.h"

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <sys/socket.h>
#include <unistd.h>

namespace bench {
struct Camera {
    std::string root;
    explicit Camera(std::map<std::string, std::string> settings)
    {
        char tmpl[] = "/tmp/camcgi-bench-XXXXXX";
        if (!mkdtemp(tmpl))
            std::abort();
        root = tmpl;
        PlatformOptions options;
        options.root = root;
        options.simulate = true;
        options.settings = std::move(settings);
        if (!platform_start(options)) {
            std::error_code ec;
            std::filesystem::remove_all(root, ec);
            std::abort();
        }
    }
    ~Camera()
    {
        platform_stop();
        // Nothing logs into the simulated camera's folder again once it is removed.
        set_command_backend(CommandBackend::real);
        std::error_code ec;
        std::filesystem::remove_all(root, ec);
    }
    Camera(const Camera &) = delete;
    Camera &operator=(const Camera &) = delete;
};

constexpr int kInstances = 100;  // indexed instances besides the schema's keys

// The library on a simulated camera whose settings hold kInstances events, and a connection of
// a socket pair.
struct LibraryCamera {
    Camera platform{std::map<std::string, std::string>{{"Properties.DynamicParam.MaxEvent", std::to_string(kInstances)}}};
    int fds[2] = {-1, -1};
    httpd_fd conn{};

    LibraryCamera()
    {
        if (cgi_lib_init() != 0)
            std::abort();
        for (int i = 0; i < kInstances; ++i)
            for (const char *field : {"Name", "Enabled", "SWInput", "Actions.A0.Protocol"})
                nvram_set(("Event.E" + std::to_string(i) + "." + field).c_str(), "x");
        if (socketpair(AF_UNIX, SOCK_STREAM, 0, fds) != 0)
            std::abort();
        fcntl(fds[1], F_SETFL, O_NONBLOCK);
    }
    ~LibraryCamera() { cgi_lib_uninit(); }

    // A fresh request record on the same connection, as the host hands each request over.
    httpd_fd *request(const std::string &target)
    {
        if (conn.stream)
            fclose(conn.stream);
        conn = {};
        conn.fd = fds[0];
        conn.stream = fdopen(dup(fds[0]), "r+");
        conn.force_remote = 1;
        std::snprintf(conn.url, sizeof conn.url, "%s", target.c_str());
        std::snprintf(conn.peer_ip, sizeof conn.peer_ip, "%s", "127.0.0.1");
        std::snprintf(conn.method, sizeof conn.method, "%s", "GET");
        return &conn;
    }
    size_t drain()
    {
        if (conn.stream)
            fflush(conn.stream);
        size_t total = 0;
        char buf[65536];
        for (ssize_t n; (n = read(fds[1], buf, sizeof buf)) > 0;)
            total += static_cast<size_t>(n);
        return total;
    }
};

// One for the whole run, made at its first use and stopped by stop_camera.
inline std::unique_ptr<LibraryCamera> &camera_slot()
{
    static std::unique_ptr<LibraryCamera> c;
    return c;
}

inline LibraryCamera &camera()
{
    std::unique_ptr<LibraryCamera> &c = camera_slot();
    if (!c)
        c = std::make_unique<LibraryCamera>();
    return *c;
}

// The library and the platform stop, and the root goes, before exit handlers run: the settings
// store's last write still needs OpenSSL, which cleans up at exit.
inline void stop_camera()
{
    camera_slot().reset();
}

// The library logs each applier and handler on standard output; the report must stay readable.
class Quiet {
public:
    Quiet()
    {
        fflush(stdout);
        fflush(stderr);
        saved_out_ = dup(1);
        saved_err_ = dup(2);
        int null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
        dup2(null, 2);
        close(null);
    }
    ~Quiet()
    {
        fflush(stdout);
        fflush(stderr);
        dup2(saved_out_, 1);
        dup2(saved_err_, 2);
        close(saved_out_);
        close(saved_err_);
    }

private:
    int saved_out_;
    int saved_err_;
};
}  // namespace bench
