// camcgi-host on a simulated PTZ camera for the PTZ and lens tests: requests over loopback as
// one of the camera's accounts, and the motor-controller commands each request sent, read from
// the simulated camera's messages log.
#pragma once
#include "platform/crypto.h"
#include "tests/support/host_process.h"
#include "tests/support/http_client.h"
#include "tests/support/wait.h"

#include <algorithm>

#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

using Lines = std::vector<std::string>;

// The accounts: "admin" (administrator, PTZ right, super user), "v" (viewer with the PTZ right)
// and "w" (viewer without it).
inline const std::vector<std::string> kPtzAccounts = {
    "--set", "user.username=admin,v,w",   "--set", "user.password=admin,vpw,wpw",
    "--set", "user.group=administrator,viewer,viewer", "--set", "user.ptzcontrol=ptz,ptz,",
    "--set", "user.superusername=admin",
};

// A channel-family command as the messages log shows it.
inline std::string motor(const char *channel, int code, int a1 = 0, int a2 = 0, int a3 = 0, int a4 = 0, int a5 = 0,
                         int a6 = 0)
{
    std::ostringstream s;
    s << "g_F_n_CameraSendMsg " << channel << ' ' << code << ' ' << a1 << ' ' << a2 << ' ' << a3 << ' ' << a4 << ' '
      << a5 << ' ' << a6;
    return s.str();
}

// A command of the older family, which names no channel.
inline std::string older(int code, int a1 = 0, int a2 = 0, int a3 = 0, int a4 = 0, int a5 = 0, int a6 = 0)
{
    std::ostringstream s;
    s << "CameraSendMsg " << code << ' ' << a1 << ' ' << a2 << ' ' << a3 << ' ' << a4 << ' ' << a5 << ' ' << a6;
    return s.str();
}

class PtzHost {
public:
    // --set KEY=VALUE over the product profile, with the accounts above.
    explicit PtzHost(const std::vector<std::string> &sets, const std::string &product = "MD8563",
                     const std::vector<std::string> &more_args = {})
        : host_(args(sets, product, more_args))
    {
    }

    bool started() const { return host_.started(); }
    const HostProcess &host() const { return host_; }

    std::optional<HttpResponse> get(const std::string &target, const std::string &user = "admin",
                                    const std::string &password = "admin")
    {
        return http_exchange(host_.port(), http_get(target, authorization(user, password)));
    }
    std::optional<HttpResponse> post(const std::string &target, const std::string &content_type, const std::string &body,
                                     const std::string &user = "admin", const std::string &password = "admin")
    {
        return http_exchange(host_.port(), http_post(target, content_type, body, authorization(user, password)), 20000);
    }
    // Every byte the administrator's request got before the host closed the connection, or
    // "<still open>".
    std::string bytes_until_close(const std::string &target)
    {
        HttpClient client(host_.port());
        if (!client.send(http_get(target, authorization("admin", "admin"))))
            return "<not sent>";
        return client.read_until_closed(5000).value_or("<still open>");
    }
    // The body of the administrator's request, or "<no reply>".
    std::string body(const std::string &target)
    {
        std::optional<HttpResponse> r = get(target);
        return r ? r->body : "<no reply>";
    }

    // The motor-controller commands logged since the last call, in order.
    Lines motor_commands()
    {
        Lines motor;
        for (const std::string &line : new_log_lines())
            if (line.rfind("CameraSendMsg ", 0) == 0 || line.rfind("g_F_n_CameraSendMsg ", 0) == 0)
                motor.push_back(line);
        return motor;
    }

    // Waits until the simulated daemons have logged line ("<pipe path> <text>") count times in all;
    // their readers log the pipes' lines in their own time.
    bool pipe_line_logged(const std::string &line, size_t count)
    {
        return wait_until([&] { return pipe_line_count(line) >= count; });
    }
    size_t pipe_line_count(const std::string &line) const
    {
        Lines all = log_lines_from(0).first;
        return static_cast<size_t>(std::count(all.begin(), all.end(), line));
    }

    // A stored value as getparam.cgi lists it, or "<...>" with what it answered instead.
    std::string stored(const std::string &key)
    {
        std::string b = body("/getparam.cgi?" + key);
        std::string prefix = key + "=";
        if (b.rfind(prefix, 0) != 0)
            return "<" + b + ">";
        return b.substr(prefix.size(), b.find("\r\n") - prefix.size());
    }

private:
    static std::string authorization(const std::string &user, const std::string &password)
    {
        return "Authorization: Basic " + b64_encode(user + ":" + password) + "\r\n";
    }
    static std::vector<std::string> args(const std::vector<std::string> &sets, const std::string &product,
                                         const std::vector<std::string> &more)
    {
        // The lens API's waits for a refreshed position pass at once.
        std::vector<std::string> a = {"--product", product, "--fast-waits"};
        a.insert(a.end(), kPtzAccounts.begin(), kPtzAccounts.end());
        for (const std::string &s : sets) {
            a.push_back("--set");
            a.push_back(s);
        }
        a.insert(a.end(), more.begin(), more.end());
        return a;
    }

    // The whole lines of the messages log from offset on, and the offset after the last of them.
    std::pair<Lines, size_t> log_lines_from(size_t offset) const
    {
        std::ifstream in(host_.root().path("/.sim/messages.log"), std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        std::string text = s.str();
        Lines lines;
        size_t start = offset < text.size() ? offset : text.size();
        for (size_t nl; (nl = text.find('\n', start)) != std::string::npos; start = nl + 1)
            lines.push_back(text.substr(start, nl - start));
        return {lines, start};
    }

    Lines new_log_lines()
    {
        auto [lines, end] = log_lines_from(seen_);
        seen_ = end;
        return lines;
    }

    HostProcess host_;
    size_t seen_ = 0;
};
