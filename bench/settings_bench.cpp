// Measures the parameter CGIs through the dispatcher on a simulated camera: a full listing of
// every group, and a set of 50 keys through the whole pipeline (validation, appliers, store,
// page marks and rendering, change handlers).
#include "bench/bench_camera.h"
#include "camcgi/httpd.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {
using bench::LibraryCamera;
using bench::camera;
using bench::Quiet;
const char kAdmin[] = "Basic YWRtaW46YWRtaW4=";  // admin:admin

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
    {"Network.DNSUpdate.DNSName", "cam-a.example.com", "cam-b.example.com"}, {"Network.DNSUpdate.Username", "ua", "ub"},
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

int dispatch(httpd_fd *conn, const std::string &target, int try_alternative)
{
    const char *path = target.c_str() + 1;
    return cgi_mime_handler(conn, path, target.c_str(), kAdmin, 0, "GET", try_alternative);
}

void BM_ParamListEveryGroup(benchmark::State &state)
{
    LibraryCamera &cam = camera();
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
    LibraryCamera &cam = camera();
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
