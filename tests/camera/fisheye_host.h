// A fisheye camera for tests: camcgi-host on a product of sim/products with settings laid over
// it, fisheyectrl.cgi and param.cgi over loopback, and the lines the streaming and sensor
// daemons receive on their pipes.
#pragma once
#include "tests/support/host_process.h"
#include "tests/support/http_client.h"
#include "tests/support/text_lines.h"
#include "tests/support/wait.h"

#include <cctype>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

namespace fisheye_test {

using Lines = std::vector<std::string>;
using Settings = std::vector<std::pair<std::string, std::string>>;

inline constexpr char kAdmin[] = "Authorization: Basic YWRtaW46YWRtaW4=\r\n";  // admin:admin

// base with the settings of more laid over it: a key of both takes more's value.
inline Settings over(Settings base, const Settings &more)
{
    for (const auto &[key, value] : more) {
        bool replaced = false;
        for (auto &[k, v] : base)
            if (k == key) {
                v = value;
                replaced = true;
            }
        if (!replaced)
            base.emplace_back(key, value);
    }
    return base;
}

// A query value as a browser sends it.
inline std::string encoded(const std::string &value)
{
    std::string out;
    for (unsigned char c : value) {
        if (std::isalnum(c) || c == '-' || c == '_' || c == '.') {
            out += static_cast<char>(c);
        } else {
            char hex[4];
            std::snprintf(hex, sizeof hex, "%%%02X", c);
            out += hex;
        }
    }
    return out;
}

// "a=1&b=2" from pairs, each value encoded.
inline std::string query_of(const Settings &fields)
{
    std::string q;
    for (const auto &[name, value] : fields)
        q += (q.empty() ? "" : "&") + name + "=" + encoded(value);
    return q;
}

// The lines one daemon pipe received: the simulated camera reads each pipe and logs its lines
// as "<pipe> <line>" in .sim/messages.log. They are taken up to a fence line this writes into the
// same pipe after the request was answered, so that a line not sent is seen as absent without a
// sleep.
class PipeLines {
public:
    PipeLines(const TempRoot &root, const std::string &system_path)
        : fifo_path_(root.path(system_path)), log_path_(root.path("/.sim/messages.log")), prefix_(system_path + " ")
    {
    }
    bool ok() const
    {
        std::error_code ec;
        return std::filesystem::is_fifo(fifo_path_, ec);
    }

    // The lines received since the last call.
    Lines take()
    {
        std::string fence = "fisheye-test-fence " + std::to_string(++fences_);
        int fd = ::open(fifo_path_.c_str(), O_WRONLY | O_NONBLOCK);
        if (fd < 0)
            return {"<cannot write the fence>"};
        std::string line = fence + "\n";
        bool written = ::write(fd, line.data(), line.size()) == static_cast<ssize_t>(line.size());
        ::close(fd);
        Lines got;
        if (!written || !wait_until([&] { return collect(fence, got); }))
            got.push_back("<no fence>");
        return got;
    }

private:
    // The pipe's entries after the last fence, once this fence has been logged.
    bool collect(const std::string &fence, Lines &got)
    {
        std::ifstream in(log_path_);
        in.seekg(static_cast<std::streamoff>(seen_));
        Lines lines;
        size_t offset = seen_;
        for (std::string entry; std::getline(in, entry);) {
            if (in.eof())
                return false;  // a partly written entry
            offset += entry.size() + 1;
            if (entry.rfind(prefix_, 0) != 0)
                continue;
            std::string text = entry.substr(prefix_.size());
            if (text == fence) {
                seen_ = offset;
                got = std::move(lines);
                return true;
            }
            lines.push_back(text);
        }
        return false;
    }

    std::string fifo_path_;
    std::string log_path_;
    std::string prefix_;
    size_t seen_ = 0;
    int fences_ = 0;
};

class FisheyeCamera {
public:
    FisheyeCamera(const std::string &product, const Settings &settings) : host_(args(product, settings))
    {
        if (!host_.started())
            return;
        stream_ = std::make_unique<PipeLines>(host_.root(), "/tmp/stream");
        sensor_ = std::make_unique<PipeLines>(host_.root(), "/tmp/sensor_pipe");
    }
    bool ready() const { return host_.started() && stream_->ok() && sensor_->ok(); }
    const HostProcess &host() const { return host_; }

    // One fisheyectrl.cgi request; nullopt when no answer came.
    std::optional<HttpResponse> ctrl(const Settings &fields, const char *auth = kAdmin)
    {
        return http_exchange(host_.port(), http_get("/fisheyectrl.cgi?" + query_of(fields), auth));
    }
    // A param.cgi update; its change handlers have run once the next request is answered,
    // as requests run one at a time.
    std::string update(const Settings &fields)
    {
        std::optional<HttpResponse> r =
            http_exchange(host_.port(), http_get("/param.cgi?action=update&" + query_of(fields), kAdmin));
        http_exchange(host_.port(), http_get("/getparam.cgi?Brand.Brand", kAdmin));
        return r ? r->body : "<no reply>";
    }
    // The stored value of key, "(none)" when the store has no such key.
    std::string stored(const std::string &key)
    {
        std::optional<HttpResponse> r =
            http_exchange(host_.port(), http_get("/param.cgi?action=list&group=" + key, kAdmin));
        return listed_value(r ? r->body : "", key);
    }
    // The lines each daemon received since the last call.
    Lines stream() { return stream_->take(); }
    Lines sensor() { return sensor_->take(); }

private:
    static std::vector<std::string> args(const std::string &product, const Settings &settings)
    {
        std::vector<std::string> a = {"--product", product};
        for (const auto &[key, value] : settings) {
            a.push_back("--set");
            a.push_back(key + "=" + value);
        }
        return a;
    }

    HostProcess host_;
    std::unique_ptr<PipeLines> stream_;
    std::unique_ptr<PipeLines> sensor_;
};

}  // namespace fisheye_test
