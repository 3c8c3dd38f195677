#include "host/simulated_storage.h"
#include "settings/handlers_services.h"
#include "tests/settings/handler_fixture.h"

namespace {

using Lines = std::vector<std::string>;

const char kTelnetKill[] = "kill -9 $(ps | grep telnetd | awk '{print $1}')";

const std::vector<TagCase> kServiceCases = {
    {"sip", {}, {"[SIP_RESTART]"}, {"sh /scripts/sip_startup.sh restart&"}},
    {"onvif on", {{"Onvif.Enabled", "yes"}}, {"[ONVIF_CHANGE]"}, {"network ONVIF_restart"}},
    {"onvif off", {{"Onvif.Enabled", "no"}}, {"[ONVIF_CHANGE]"}, {"network ONVIF_stop", "killall onvifschnotify"}},
    {"gb28181 on", {{"GB28181.Enabled", "yes"}}, {"[GB28181_CHANGE]"}, {"network GB28181_restart"}},
    {"gb28181 off", {}, {"[GB28181_CHANGE]"}, {"network GB28181_stop"}},
    {"telnet on", {{"Telnetd.Enabled", "yes"}, {"Telnetd.Port", "2323"}}, {"[TELNETD_RESTART]"},
     {kTelnetKill, "telnetd -p '2323'&"}},
    {"telnet off", {{"Telnetd.Enabled", "no"}, {"Telnetd.Port", "23"}}, {"[TELNETD_RESTART]"}, {kTelnetKill}},
    {"telnet on a port that is not one", {{"Telnetd.Enabled", "yes"}, {"Telnetd.Port", "23;reboot"}},
     {"[TELNETD_RESTART]"}, {kTelnetKill}},
    {"telnet on port 0", {{"Telnetd.Enabled", "yes"}, {"Telnetd.Port", "0"}}, {"[TELNETD_RESTART]"}, {kTelnetKill}},
    {"telnet on a port with a leading zero", {{"Telnetd.Enabled", "yes"}, {"Telnetd.Port", "080"}},
     {"[TELNETD_RESTART]"}, {kTelnetKill}},
    {"reboot scheduler absent", {{"RebootSch.Enable", "yes"}}, {"[REBOOTSCH_CHANGE]"}, {}},
    {"reboot schedule on", {{"Properties.System.RebootSchedule", "yes"}, {"RebootSch.Enable", "yes"}},
     {"[REBOOTSCH_CHANGE]"}, {"killall reboot_sch", "reboot_sch&"}},
    {"reboot schedule off", {{"Properties.System.RebootSchedule", "yes"}, {"RebootSch.Enable", "no"}},
     {"[REBOOTSCH_CHANGE]"}, {"killall reboot_sch"}},
    {"wiper absent", {{"SwiperSch.Enable", "yes"}}, {"[SWIPERSCH_CHANGE"}, {}},
    {"wiper schedule on", {{"Properties.System.Swiper", "yes"}, {"SwiperSch.Enable", "yes"}}, {"[SWIPERSCH_CHANGE"},
     {"killall swiper_sch", "swiper_sch&"}},
    {"temperature check", {}, {"[CHKTEMP_RESTART]"}, {"killall chk_temp", "chk_temp&"}},
    {"schedule notifier absent", {{"Onvif.ScheduleNotify.Enabled", "yes"}}, {"[ONVIF_SCHEDULE_CHANGE]"}, {}},
    {"schedule notifier, Calderwyn", {{"Brand.Brand", "Calderwyn"}, {"Onvif.ScheduleNotify.Enabled", "yes"}},
     {"[ONVIF_SCHEDULE_CHANGE]"}, {"killall onvifschnotify", "onvifschnotify&"}},
    {"schedule notifier off", {{"Properties.Onvif.SupportScheduleNotify", "yes"}}, {"[ONVIF_SCHEDULE_CHANGE]"},
     {"killall onvifschnotify"}},
    {"in table order",
     {{"Properties.System.RebootSchedule", "yes"}, {"Onvif.Enabled", "yes"}, {"Telnetd.Enabled", "no"}},
     {"[CHKTEMP_RESTART]", "[REBOOTSCH_CHANGE]", "[TELNETD_RESTART]", "[ONVIF_CHANGE]", "[SIP_RESTART]"},
     {"sh /scripts/sip_startup.sh restart&", "network ONVIF_restart", kTelnetKill, "killall reboot_sch",
      "killall chk_temp", "chk_temp&"}},
};

TEST_F(ChangeHandlers, ServiceTagsRunTheirCommandsAndNothingElse)
{
    expect_tag_cases(kServiceCases);
}

const std::map<std::string, std::string> kTimeSettings = {
    {"Time.SyncSource", "NTP"},         {"Time.NTP.Server", "pool.ntp.org"}, {"Time.NTP.Update", "60"},
    {"Time.TimeZone", "GMT-08:00"},     {"Time.ServerDate", "2024/01/02"},   {"Time.ServerTime", "10:11:12"},
    {"Time.DST.Enabled", "yes"},        {"Time.DST.Offset", "60"},           {"Time.DST.StartMonth", "3"},
    {"Time.DST.StartWeek", "2"},        {"Time.DST.StartWeekOfDay", "0"},    {"Time.DST.StartDay", "10"},
    {"Time.DST.StartTime", "02:00:00"}, {"Time.DST.StopMonth", "11"},        {"Time.DST.StopWeek", "1"},
    {"Time.DST.StopWeekOfDay", "0"},    {"Time.DST.StopDay", "3"},           {"Time.DST.StopTime", "02:00:00"},
};

TEST_F(ChangeHandlers, SettimeCommandFollowsTheDaylightSavingRules)
{
    const std::string head = "settime -a 'reset' -s 'NTP' -S 'pool.ntp.org'";
    const std::string middle = " -i '60' -z 'GMT-08:00' -d '2024/01/02' -t '10:11:12' -D 'yes' -O '60' -l '3'";
    struct Case {
        const char *name;
        std::map<std::string, std::string> extra;
        std::string line;
    } cases[] = {
        {"day rules", {{"Time.DST.Mode", "day"}},
         head + middle + " -m '10' -n '02:00:00' -o '11' -p '3' -q '02:00:00' &"},
        {"week rules with a second server", {{"Time.DST.Mode", "POSIX"}, {"Time.NTP.Server2", "time.example"}},
         head + " -v 'time.example'" + middle +
             " -w '2' -m '0' -n '02:00:00' -o '11' -W '1' -p '0' -q '02:00:00' -M '2' &"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auto settings = kTimeSettings;
        settings.insert(c.extra.begin(), c.extra.end());
        next_case(settings);
        run_tags({"[TIME_RESTART]"});
        EXPECT_EQ(sim_recorded_commands(), Lines{c.line});
        auto log = syslog_ring();
        EXPECT_NE(std::find_if(log.begin(), log.end(), [&](const std::string &l) { return l.find(c.line) != std::string::npos; }),
                  log.end());
    }
}

TEST_F(ChangeHandlers, TimeValuesReachSettimeLiterallyAsOneArgument)
{
    auto settings = kTimeSettings;
    settings["Time.NTP.Server"] = "a\"b`reboot`$(id)\\c d";
    settings["Time.TimeZone"] = "x'; reboot; '";
    start(settings);
    run_tags({"[TIME_RESTART]"});
    Lines commands = sim_recorded_commands();
    ASSERT_EQ(commands.size(), 1u);
    std::string line = commands[0];
    ASSERT_EQ(line.rfind("settime ", 0), 0u);
    ASSERT_EQ(line.substr(line.size() - 2), " &");
    // Let a real shell split the line, with printf in settime's place.
    std::string probe = "printf '<%s>\\n'" + line.substr(7, line.size() - 9);
    set_command_backend(CommandBackend::real);
    std::string out;
    int rc = run_command_output(probe, out);
    set_command_backend(CommandBackend::simulated);
    ASSERT_EQ(rc, 0);
    EXPECT_NE(out.find("<-S>\n<a\"b`reboot`$(id)\\c d>\n<-i>"), std::string::npos) << out;
    EXPECT_NE(out.find("<-z>\n<x'; reboot; '>\n<-d>"), std::string::npos) << out;
}

TEST_F(ChangeHandlers, TimeChangeClearsRecordingsOfPnPCameras)
{
    auto settings = kTimeSettings;
    settings["Properties.Image.SupportPnP"] = "yes";
    settings["ContinuousRecording.C1.RecordSourcePath"] = "/mnt/sd/rec";
    start(settings);
    put_file("/mnt/sd/rec/a.mp4", "a");
    put_file("/mnt/sd/rec/b.mp4", "b");
    put_file("/mnt/sd/rec/keep.jpg", "j");
    put_file("/mnt/sd/rec/.hidden.mp4", "h");
    put_file("/mnt/sd/rec/sub.mp4/inner.mp4", "i");
    run_tags({"[TIME_RESTART]"});
    EXPECT_FALSE(file_exists("/mnt/sd/rec/a.mp4"));
    EXPECT_FALSE(file_exists("/mnt/sd/rec/b.mp4"));
    EXPECT_EQ(read_file("/mnt/sd/rec/keep.jpg").value_or(""), "j");
    EXPECT_TRUE(file_exists("/mnt/sd/rec/.hidden.mp4"));
    EXPECT_TRUE(file_exists("/mnt/sd/rec/sub.mp4/inner.mp4"));
    ASSERT_EQ(sim_recorded_commands().size(), 1u);  // the removal runs no shell

    settings["ContinuousRecording.C1.RecordSourcePath"] = "";
    next_case(settings);
    put_file("/top.mp4", "t");
    run_tags({"[TIME_RESTART]"});
    EXPECT_TRUE(file_exists("/top.mp4"));  // no folder names no files
}

TEST_F(ChangeHandlers, OnvifOffDeletesItsSettingsButKeepsOffAndVersion)
{
    start({{"Onvif.Enabled", "no"}, {"Onvif.Version", "2.4"}, {"Onvif.Profile1.Enabled", "yes"},
           {"Onvif.Profile1.Token", "p1"}, {"WSDScope.S0.Item", "scope"}, {"Network.UPnP.FriendlyName", "cam"}});
    run_tags({"[ONVIF_CHANGE]"});
    EXPECT_EQ(get("Onvif.Enabled"), "no");
    EXPECT_EQ(get("Onvif.Version"), "2.4");
    EXPECT_FALSE(nvram_get("Onvif.Profile1.Token").has_value());
    EXPECT_FALSE(nvram_get("WSDScope.S0.Item").has_value());
    EXPECT_EQ(get("Network.UPnP.FriendlyName"), "cam");
    EXPECT_EQ(sim_recorded_commands(), (Lines{"network ONVIF_stop", "killall onvifschnotify"}));

    next_case({{"Onvif.Enabled", "no"}, {"Onvif.Version", "2.4"}, {"WSDScope.S0.Item", "scope"}});
    EXPECT_EQ(stop_onvif(), 0);
    EXPECT_EQ(get("WSDScope.S0.Item"), "scope");  // without profile settings nothing is deleted
    EXPECT_EQ(sim_recorded_commands(), Lines{"network ONVIF_stop"});
}

TEST_F(ChangeHandlers, OnvifPtzFollowsTheSerialDriver)
{
    const std::map<std::string, std::string> base = {
        {"Properties.Onvif.Onvif", "yes"}, {"Onvif.Enabled", "yes"}, {"Properties.DynamicParam.MaxONVIFProfile", "3"},
        {"Onvif.Profile1.Token", "a"},     {"Onvif.Profile3.Token", "c"}};
    struct Case {
        const char *driver, *enabled;
    } cases[] = {{"none", "no"}, {"pelco-d", "yes"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.driver);
        auto settings = base;
        settings["PTZ.SerDrivers.Ser0Driver"] = c.driver;
        next_case(settings);
        run_tags({"[ONVIF_PTZ_CHANGE]"});
        EXPECT_EQ(get("Onvif.Profile1.PTZConfigEnabled"), c.enabled);
        EXPECT_FALSE(nvram_get("Onvif.Profile2.PTZConfigEnabled").has_value());
        EXPECT_EQ(get("Onvif.Profile3.PTZConfigEnabled"), c.enabled);
        EXPECT_TRUE(sim_recorded_commands().empty());
    }
    auto settings = base;
    settings["Onvif.Enabled"] = "no";
    next_case(settings);
    run_tags({"[ONVIF_PTZ_CHANGE]"});
    EXPECT_FALSE(nvram_get("Onvif.Profile1.PTZConfigEnabled").has_value());
}

TEST_F(ChangeHandlers, Gb28181ChangeReconfiguresTheStream)
{
    start({{"GB28181.Enabled", "yes"}});
    open_pipe("/tmp/stream");
    run_tags({"[GB28181_CHANGE]"});
    EXPECT_EQ(pipe_text("/tmp/stream"), "reconfig\n");
}

TEST_F(ChangeHandlers, NetworkShareIsUnmountedThenMounted)
{
    start({{"Properties.Network.NetworkShare", "yes"}, {"Storage.S1.MountDir", "/mnt/smb"},
           {"Storage.S1.Address", "nas"}, {"Storage.S1.Path", "rec"}, {"Storage.S1.Anonymous", "yes"}});
    simulate_storage_media();
    ASSERT_TRUE(make_dirs("/.sim/shares/nas/rec"));
    run_tags({"[NETWORKSHARE_CAHNGE]"});
    EXPECT_EQ(sim_recorded_commands(),
              (Lines{"umount -l '/mnt/smb'", "'ping' '-c' '1' '-W' '2' 'nas'",
                     "mount -t cifs -o 'guest,rw,relatime,nounix,noserverino,forceuid,forcegid,nobrl' '//nas/rec' "
                     "'/mnt/smb'"}));
    EXPECT_EQ(read_file("/proc/mounts").value_or(""), "//nas/rec /mnt/smb cifs rw 0 0\n");
    EXPECT_EQ(get("Storage.S1.Status"), "Online");
}

TEST_F(ChangeHandlers, TargetServiceRunsWhenPsShowsIt)
{
    struct Case {
        const char *ps;
        int running;
    } cases[] = {
        {"  812 root      2100 S    TargetService -d\n", 1},
        {"  900 root      1200 S    sh -c ps | grep TargetService\n", 0},
        {"", 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.ps);
        next_case();
        SimCommandReply reply;
        reply.output = c.ps;
        sim_script_command("ps | grep TargetService", reply);
        EXPECT_EQ(check_TargetService(), c.running);
        EXPECT_EQ(sim_recorded_commands(), Lines{"ps | grep TargetService"});
    }
}

}  // namespace
