// The simulated camera behind camcgi-host for the camera CGIs' HTTP tests: requests over loopback,
// the settings as a listing answers them, the files under the host's root, and what the daemons,
// the message library and the command runner received.
//
// The daemons' lines are read from <root>/.sim/messages.log ("<pipe> <line>"), where the
// simulated camera logs what it reads from its pipes. A host that leaves a pipe to others gets
// a reader of the test's own on it (the pipe is made here), read the same way.
#pragma once
#include "tests/settings/daemon_lines.h"
#include "tests/support/firmware_packages.h"
#include "tests/support/host_process.h"
#include "tests/support/http_client.h"
#include "tests/support/wait.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

inline constexpr char kAdminAuth[] = "Authorization: Basic YWRtaW46YWRtaW4=\r\n";  // admin:admin, the super user

class CameraHost {
public:
    // The product with each "KEY=VALUE" of sets given to --set.
    explicit CameraHost(const std::vector<std::string> &sets, const char *product = "MD8563")
        : host(arguments(sets, product))
    {
        for (const char *pipe : kPipes) {
            std::string path = host.root().path(pipe);
            if (::mkfifo(path.c_str(), 0600) == 0)  // nobody reads it yet: the test does
                own_[pipe] = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        }
    }
    ~CameraHost()
    {
        for (auto &[pipe, fd] : own_)
            if (fd >= 0)
                ::close(fd);
    }

    std::optional<HttpResponse> get(const std::string &target, const char *auth = kAdminAuth)
    {
        return http_exchange(host.port(), http_get(target, auth), 20000);
    }
    std::optional<HttpResponse> upload(const std::string &target, const std::string &content,
                                       const std::string &file_name, const char *auth = kAdminAuth)
    {
        return http_exchange(host.port(), http_post(target, multipart_type(), multipart_body(content, file_name), auth),
                             20000);
    }
    // The stored value of key, as param.cgi lists it; nullopt when it has none.
    std::optional<std::string> setting(const std::string &key)
    {
        std::optional<HttpResponse> r = get("/param.cgi?action=list&group=" + key);
        std::string prefix = key + "=";
        std::istringstream in(r ? r->body : "");
        for (std::string line; std::getline(in, line);) {
            if (line.compare(0, prefix.size(), prefix) != 0)
                continue;
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            return line.substr(prefix.size());
        }
        return std::nullopt;
    }
    std::optional<std::string> file(const std::string &system_path) const { return host.root().read(system_path); }
    void put(const std::string &system_path, const std::string &content) const
    {
        std::ofstream(host.root().path(system_path), std::ios::binary) << content;
    }

    // Every line the pipe's daemon received so far.
    Lines pipe(const std::string &pipe)
    {
        if (auto own = own_.find(pipe); own != own_.end()) {
            char buf[4096];
            for (ssize_t n; own->second >= 0 && (n = ::read(own->second, buf, sizeof buf)) > 0;)
                for (const std::string &line : lines_of(std::string(buf, static_cast<size_t>(n))))
                    own_lines_[pipe].push_back(line);
            return own_lines_[pipe];
        }
        // The host logs what it reads a little later: a mark written now is logged after every
        // line written before it, so once it shows, the list is whole up to this call.
        const std::string prefix = pipe + " ";
        const std::string mark = std::string(kMark) + std::to_string(++marks_);
        bool marked = write_line(pipe, mark) && wait_until([&] { return contains(log("/.sim/messages.log"), prefix + mark); });
        Lines lines;
        for (const std::string &line : log("/.sim/messages.log"))
            if (line.compare(0, prefix.size(), prefix) == 0 && line.compare(prefix.size(), std::strlen(kMark), kMark) != 0)
                lines.push_back(line.substr(prefix.size()));
        if (!marked)
            lines.push_back("<the pipe's reader did not catch up>");
        return lines;
    }
    // Waits until the pipe's daemon has received exactly these lines.
    bool pipe_is(const std::string &pipe_path, const Lines &lines)
    {
        return wait_until([&] { return pipe(pipe_path) == lines; });
    }
    // The message-library calls recorded so far (the pipes' lines left out).
    Lines messages() const
    {
        Lines calls;
        for (const std::string &line : log("/.sim/messages.log"))
            if (line.empty() || line[0] != '/')
                calls.push_back(line);
        return calls;
    }
    Lines commands() const { return log("/.sim/commands.log"); }

    HostProcess host;

private:
    static constexpr const char *kPipes[] = {"/tmp/stream", "/tmp/gpio_ctrl", "/tmp/wdt_fifo"};
    static constexpr const char kMark[] = "#test-mark ";  // no daemon line starts so

    static bool contains(const Lines &lines, const std::string &line)
    {
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    }
    // One line written to the pipe as another writer would, without blocking.
    bool write_line(const std::string &pipe, const std::string &line) const
    {
        int fd = ::open(host.root().path(pipe).c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            return false;
        std::string text = line + "\n";
        bool written = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
        ::close(fd);
        return written;
    }

    static std::vector<std::string> arguments(const std::vector<std::string> &sets, const char *product)
    {
        std::vector<std::string> args = {"--product", product, "--flavour", "first", "--fast-waits"};
        for (const std::string &s : sets) {
            args.push_back("--set");
            args.push_back(s);
        }
        return args;
    }
    Lines log(const char *name) const { return lines_of(file(name).value_or("")); }

    std::map<std::string, int> own_;
    std::map<std::string, Lines> own_lines_;
    int marks_ = 0;
};
