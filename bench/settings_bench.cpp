// Measures the parameter CGIs through the dispatcher on a simulated camera: a full listing of
// every group, and a set of 50 keys through the whole pipeline (validation, appliers, store,
// page marks and rendering, change handlers).
#include "bench/bench_camera.h"
#include "camcgi/httpd.h"
#include "platform/nvram.h"
#include "platform/platform.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace {
const char kAdmin[] = "Basic YWRtaW46YWRtaW4=";  // admin:admin
constexpr int kInstances = 100;                  // indexed instances besides the schema's keys

struct Key {
    const char *key;
    const char *a;
    const char *b;
};

// Fifty keys from many groups, each with two valid values; none restarts the network or reboots.
const Key kFiftyKeys[] = {
    {"Time.NTP.Server", "pool.ntp.org", "time.example.com"}, {"Time.NTP.Server2", "a.example.com", "b.example.com"},
    {"Time.NTP.Update", "24", "12"},                          {"Time.TimeZone", "GMT0", "CET-1"},
    {"Time.DST.Enabled", "yes", "no"},                        {"Time.DST.Offset", "60", "30"},
    {"Time.DST.StartMonth", "3", "4"},                        {"Time.DST.StartWeek", "1", "2"},
    {"Time.DST.StartWeekOfDay", "0", "1"},                    {"Time.DST.StartDay", "1", "2"},
    {"Time.DST.StartTime", "02:00", "03:00"},                 {"Time.DST.StopMonth", "10", "11"},
    {"Time.DST.StopWeek", "4", "5"},                          {"Time.DST.StopWeekOfDay", "0", "1"},
    {"Time.DST.StopDay", "1", "2"},                           {"Time.DST.StopTime", "02:00", "03:00"},
    {"Network.UPnP.FriendlyName", "cam-a", "cam-b"},          {"Network.UPnP.Enabled", "no", "yes"},
    {"Network.UPnP.NATTraversal.Enabled", "yes", "no"},       {"Network.UPnP.NATTraversal.MinPort", "32769", "32768"},
    {"Network.UPnP.NATTraversal.MaxPort", "32801", "32800"},  {"Network.UPnP.NATTraversal.RtspMinPort", "33001", "33000"},
    {"Network.UPnP.NATTraversal.RtspMaxPort", "33033", "33032"}, {"Network.UPnP.NATTraversal.RtspPort", "555", "554"},
    {"Network.Bonjour.Enabled", "no", "yes"},                 {"Network.Bonjour.FriendlyName", "cam-a", "cam-b"},
    {"Network.DNSUpdate.Enabled", "yes", "no"},               {"Network.DNSUpdate.Server", "ddns-a.example.com", "ddns-b.example.com"},
    {"Network.DNSUpdate.HostName", "cam-a.example.com", "cam-b.example.com"}, {"Network.DNSUpdate.User", "ua", "ub"},
    {"Network.SNMP.V1", "yes", "no"},                         {"Network.SNMP.V2c", "yes", "no"},
    {"Network.SNMP.V3", "yes", "no"},                         {"Network.SNMP.ROUser.Name", "ro-a", "ro-b"},
    {"Network.SNMP.RWUser.Name", "rw-a", "rw-b"},             {"Syslogd.Enable", "yes", "no"},
    {"Syslogd.Server", "log-a.example.com", "log-b.example.com"}, {"Telnetd.Enabled", "yes", "no"},
    {"Telnetd.Port", "2323", "23"},                           {"Onvif.Enabled", "no", "yes"},
    {"Onvif.Version", "2.4", "2.6"},                          {"GB28181.Enabled", "yes", "no"},
    {"GB28181.DeviceID", "dev-a", "dev-b"},                   {"RebootSch.Enable", "yes", "no"},
    {"SwiperSch.Enable", "yes", "no"},                        {"SMTP.MailServer1", "smtp-a.example.com", "smtp-b.example.com"},
    {"Network.SIP.Enabled", "yes", "no"},                     {"Network.IPv6.Enabled", "yes", "no"},
    {"Network.QoS.Enabled", "yes", "no"},                     {"Fast.Cloud", "1", "2"},
};
static_assert(std::size(kFiftyKeys) == 50);

// One simulated camera for the whole run, removed at exit.
struct Camera {
    bench::Camera platform{std::map<std::string, std::string>{{"Properties.DynamicParam.MaxEvent", std::to_string(kInstances)}}};
    int fds[2] = {-1, -1};
    httpd_fd conn{};

    Camera()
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
    ~Camera() { cgi_lib_uninit(); }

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

Camera &camera()
{
    static Camera c;
    return c;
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

int dispatch(httpd_fd *conn, const std::string &target, int try_alternative)
{
    const char *path = target.c_str() + 1;
    return cgi_mime_handler(conn, path, target.c_str(), kAdmin, 0, "GET", try_alternative);
}

void BM_ParamListEveryGroup(benchmark::State &state)
{
    Camera &cam = camera();
    const std::string target = "/param.cgi?action=list";
    size_t bytes = 0;
    {
        Quiet quiet;
        for (auto _ : state) {
            if (dispatch(cam.request(target), target, 1) != 200)
                state.SkipWithError("param.cgi list failed");
            bytes = cam.drain();
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(bytes) * state.iterations());
    state.counters["reply_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_ParamListEveryGroup)->Unit(benchmark::kMicrosecond);

void BM_Setparam50Keys(benchmark::State &state)
{
    Camera &cam = camera();
    std::string with_a = "/setparam.cgi?", with_b = "/setparam.cgi?";
    for (const Key &k : kFiftyKeys) {
        with_a += std::string(k.key) + "=" + k.a + "&";
        with_b += std::string(k.key) + "=" + k.b + "&";
    }
    with_a.pop_back();
    with_b.pop_back();
    bool flip = false;
    {
        Quiet quiet;
        for (auto _ : state) {
            const std::string &target = flip ? with_b : with_a;  // every key changes each time
            flip = !flip;
            // The setparam row itself, not the param.cgi row's alternative name.
            if (dispatch(cam.request(target), target, 0) != 200)
                state.SkipWithError("setparam.cgi failed");
            cam.drain();
        }
    }
    if (setparam_result && setparam_result[0])
        state.SkipWithError(setparam_result);
}
BENCHMARK(BM_Setparam50Keys)->Unit(benchmark::kMicrosecond);
}
