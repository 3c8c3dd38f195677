// Change handlers that restart or stop the camera's service daemons: the clock, telnet, SIP,
// GB28181, ONVIF, the network share, the temperature check and the schedulers.
#include "settings/handlers_services.h"

#include "platform/command_runner.h"
#include "platform/nvram.h"
#include "platform/syslog.h"
#include "settings/applier_text.h"
#include "settings/handler_common.h"
#include "settings/param_validators.h"
#include "settings/pipe_commands.h"
#include "storage/networkshare.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace camcgi {

namespace {

struct TimeOption {
    const char *option;
    const char *key;
};

// Options after the servers, for week-based (POSIX) and day-based daylight-saving rules.
const TimeOption kTimeOptions[] = {
    {"-i", "Time.NTP.Update"}, {"-z", "Time.TimeZone"}, {"-d", "Time.ServerDate"},
    {"-t", "Time.ServerTime"}, {"-D", "Time.DST.Enabled"}, {"-O", "Time.DST.Offset"},
    {"-l", "Time.DST.StartMonth"},
};
const TimeOption kPosixDstOptions[] = {
    {"-w", "Time.DST.StartWeek"}, {"-m", "Time.DST.StartWeekOfDay"}, {"-n", "Time.DST.StartTime"},
    {"-o", "Time.DST.StopMonth"}, {"-W", "Time.DST.StopWeek"},       {"-p", "Time.DST.StopWeekOfDay"},
    {"-q", "Time.DST.StopTime"},
};
const TimeOption kDayDstOptions[] = {
    {"-m", "Time.DST.StartDay"}, {"-n", "Time.DST.StartTime"}, {"-o", "Time.DST.StopMonth"},
    {"-p", "Time.DST.StopDay"},  {"-q", "Time.DST.StopTime"},
};

void add_option(std::string &line, const char *option, const char *key)
{
    line += ' ';
    line += option;
    line += ' ';
    line += shell_quote(nvram_safe_get("%s", key));
}

std::string settime_command()
{
    std::string line = "settime -a " + shell_quote("reset");
    add_option(line, "-s", "Time.SyncSource");
    add_option(line, "-S", "Time.NTP.Server");
    if (!nvram_safe_get("Time.NTP.Server2").empty())
        add_option(line, "-v", "Time.NTP.Server2");
    for (const TimeOption &o : kTimeOptions)
        add_option(line, o.option, o.key);
    if (setting_equals("Time.DST.Mode", "POSIX")) {
        for (const TimeOption &o : kPosixDstOptions)
            add_option(line, o.option, o.key);
        line += " -M " + shell_quote("2");
    } else {
        for (const TimeOption &o : kDayDstOptions)
            add_option(line, o.option, o.key);
    }
    line += " &";
    return line;
}

}  // namespace

extern "C" {

int handle_time_restart(void *, const char *)
{
    if (setting_equals("Properties.Image.SupportPnP", "yes"))
        remove_matching_files(nvram_safe_get("ContinuousRecording.C1.RecordSourcePath"), ".mp4");
    std::string line = settime_command();
    sys_log(LOG_ERR, "%s", line.c_str());
    run_command(line);
    return 0;
}

int handle_sip_restart(void *, const char *)
{
    sys_log(LOG_ERR, "SIP_RESTART");
    run_command("sh /scripts/sip_startup.sh restart&");
    return 0;
}

int start_onvif(void)
{
    return run_network_script(NetworkScriptVerb::ONVIF_restart);
}

int stop_onvif(void)
{
    if (!nvram_safe_get("Onvif.Profile1.Enabled").empty()) {
        std::string version = nvram_safe_get("Onvif.Version");
        std::vector<char> deleted(8192);
        nvram_delgroup("Onvif", deleted.data(), static_cast<int>(deleted.size()));
        nvram_delgroup("WSDScope", deleted.data(), static_cast<int>(deleted.size()));
        if (nvram_safe_get("Onvif.Enabled").empty())
            nvram_set("Onvif.Enabled", "no");
        if (nvram_safe_get("Onvif.Version").empty())
            nvram_set("Onvif.Version", version.c_str());
    }
    return run_network_script(NetworkScriptVerb::ONVIF_stop);
}

CAMCGI_EXPORT int check_TargetService(void)
{
    const std::string command = "ps | grep TargetService";
    std::string out;
    run_command_output(command, out);
    std::string first = out.substr(0, out.find('\n')).substr(0, 511);
    if (first.empty())
        return 0;
    return first.find(command) == std::string::npos ? 1 : 0;
}

int handle_onvif_change(void *, const char *)
{
    sys_log(LOG_ERR, "ONVIF_CHANGE");
    if (setting_equals("Onvif.Enabled", "yes")) {
        sys_log(LOG_ERR, "ONVIF restart");
        start_onvif();
        return 0;
    }
    sys_log(LOG_ERR, "ONVIF stop");
    stop_onvif();
    run_command("killall onvifschnotify");
    return 0;
}

int handle_onvif_ptz_change(void *, const char *)
{
    if (!setting_equals("Properties.Onvif.Onvif", "yes") || !setting_equals("Onvif.Enabled", "yes"))
        return 0;  // no ONVIF service to tell
    sys_log(LOG_ERR, "ONVIF_PTZ_CHANGE");
    const char *enabled = setting_equals("PTZ.SerDrivers.Ser0Driver", "none") ? "no" : "yes";
    long profiles = std::strtol(nvram_safe_get("Properties.DynamicParam.MaxONVIFProfile").c_str(), nullptr, 10);
    for (long n = 1; n <= profiles; ++n) {
        if (nvram_safe_get("Onvif.Profile%ld.Token", n).empty())
            continue;
        nvram_set(("Onvif.Profile" + std::to_string(n) + ".PTZConfigEnabled").c_str(), enabled);
    }
    return 0;
}

int handle_GB28181_change(void *, const char *)
{
    sys_log(LOG_ERR, "handle_GB28181_change");
    run_network_script(setting_equals("GB28181.Enabled", "yes") ? NetworkScriptVerb::GB28181_restart
                                                           : NetworkScriptVerb::GB28181_stop);
    send_stream_command(StreamPipeCommand::reconfig);
    return 0;
}

int handle_telnetd_restart(void *, const char *)
{
    bool enabled = setting_equals("Telnetd.Enabled", "yes");
    std::string port = nvram_safe_get("Telnetd.Port");
    run_command("kill -9 $(ps | grep telnetd | awk '{print $1}')");
    if (!enabled)
        return 0;
    if (!is_port_text(port)) {
        sys_log(LOG_ERR, "TELNETD_RESTART: not a port, telnetd not started");
        return 0;
    }
    run_command("telnetd -p " + shell_quote(port) + "&");
    return 0;
}

int handle_networkshare_change(void *, const char *)
{
    printf("In handle_networkshare_change\n");
    networkshare_control("umount");
    networkshare_control("mount");
    return 0;
}

int handle_RebootSchedule_change(void *, const char *)
{
    printf("handle_RebootSchedule_change\n");
    if (!setting_equals("Properties.System.RebootSchedule", "yes"))
        return 0;  // no reboot scheduler on this camera
    run_command("killall reboot_sch");
    if (setting_equals("RebootSch.Enable", "yes")) {
        printf("handle_RebootSchedule_change: run reboot_sch\n");
        run_command("reboot_sch&");
    }
    return 0;
}

int handle_SwiperSchedule_change(void *, const char *)
{
    printf("handle_SwiperSchedule_change\n");
    if (!setting_equals("Properties.System.Swiper", "yes"))
        return 0;  // no wiper on this camera
    run_command("killall swiper_sch");
    if (setting_equals("SwiperSch.Enable", "yes")) {
        printf("handle_SwiperSchedule_change: run swiper_sch\n");
        run_command("swiper_sch&");
    }
    return 0;
}

int handle_chktemp_restart(void *, const char *)
{
    run_command("killall chk_temp");
    run_command("chk_temp&");
    return 0;
}

int handle_onvifschedulenotify_chage(void *, const char *)
{
    if (!setting_equals("Brand.Brand", "Calderwyn") && !setting_equals("Properties.Onvif.SupportScheduleNotify", "yes"))
        return 0;  // this camera has no schedule notifier
    run_command("killall onvifschnotify");
    if (setting_equals("Onvif.ScheduleNotify.Enabled", "yes"))
        run_command("onvifschnotify&");
    return 0;
}

}  // extern "C"

}  // namespace camcgi
