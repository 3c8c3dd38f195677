// A fisheye camera for tests: camcgi-host on a product of sim/products with settings laid over
// it, fisheyectrl.cgi and param.cgi over loopback, and the lines the streaming and sensor
// daemons receive on their pipes.
#pragma once
#include "tests/support/fifo_reader.h"
#include "tests/support/host_process.h"
#include "tests/support/http_client.h"
#include "tests/support/text_lines.h"

#include <cctype>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace fisheye_test {

using Lines = std::vector<std::string>;
using Settings = std::vector<std::pair<std::string, std::string>>;

inline constexpr char kAdmin[] = "Authorization: Basic YWRtaW46YWRtaW4=\r\n";  // admin:admin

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

class FisheyeCamera {
public:
    FisheyeCamera(const std::string &product, const Settings &settings) : host_(args(product, settings))
    {
        if (!host_.started())
            return;
        stream_ = std::make_unique<FifoReader>(host_.root().path("/tmp/stream"));
        sensor_ = std::make_unique<FifoReader>(host_.root().path("/tmp/sensor_pipe"));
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
    Lines stream() { return lines_of(stream_->take()); }
    Lines sensor() { return lines_of(sensor_->take()); }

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
    std::unique_ptr<FifoReader> stream_;
    std::unique_ptr<FifoReader> sensor_;
};

}  // namespace fisheye_test
