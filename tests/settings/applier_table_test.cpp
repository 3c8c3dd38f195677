#include "settings/applier_table.h"

#include "platform/nvram.h"
#include "settings/appliers.h"
#include "settings/pipeline.h"
#include "tests/settings/applier_fixture.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

std::string text(const char *s)
{
    return s ? s : "<null>";
}

class Appliers : public SimulatedCamera {};

// A key through the store point and the tags every matching row queues, in table order. Rows
// whose applier is not built yet queue nothing.
TEST_F(Appliers, KeysYieldTheTagsOfTheirRowsInTableOrder)
{
    start({{"Time.NTP.Server", "pool.example"}});
    const struct {
        const char *key;
        const char *value;
        const char *tags;
    } cases[] = {
        // Keys that fire several rows.
        {"Timelapse.Enabled", "yes", "[TIMELAPSE_RESTART][TIME_RESTART]"},
        {"Brand.ProdShortName", "Cam-B", "[UPNP_SSDP_RESTART][BONJOUR_RESTART][HOSTNAME_CHANGE]"},
        {"Time.NTP.Server", "ntp.example", "[TIME_RESTART][IPTABLES_RESTART]"},
        {"Recorder.R1.Type", "1", "[RECORDER_CHANGE][EVENT_RESTART]"},
        {"Image.I0.Appearance.Format", "mjpeg",
         "[DEFAULT_VIDEO_CHANGE][SPOOK_RESTART][STREAMING_RESTART][CHANGE_CODEC][STILL_IMAGE_CHANGE][CHANGE_DEFAULT_VIDEO]"},
        {"Image.I0.Appearance1.Format", "mjpeg",
         "[STREAMING_RESTART][SPOOK_RESTART][CHANGE_CODEC][STILL_IMAGE_CHANGE][CHANGE_DEFAULT_VIDEO]"},
        {"Image.I0.Appearance12.Resolution", "640x480",
         "[STREAMING_RESTART][SPOOK_RESTART][STILL_IMAGE_CHANGE][CHANGE_DEFAULT_VIDEO]"},
        {"Image.I0.Appearance1.Enabled", "yes", "[MEGAMODE_CHANGE][CHANGE_DEFAULT_VIDEO][SPOOK_RESTART]"},
        {"IR.MaxPwmDuty", "50", "[ICR_RESTART][IR_RESTART]"},
        {"ImageSource.I0.Sensor.Exposure", "manual", "[EXCONTROL_RESTART]"},
        {"GB28181.Enabled", "yes", "[GB28181_CHANGE]"},
        {"PTZ.SerDrivers.Ser0Driver", "pelco", "[ONVIF_PTZ_CHANGE][SERIAL_RESTART]"},
        {"Audio.A0.Enabled", "yes", "[STREAMING_RESTART][SPOOK_RESTART]"},
        {"Motion.M0.Interval", "3", "[MOTION_RESTART][MOTION_INTERVAL_RESTART]"},
        {"Motion.M0.Left", "3", "[MOTION_RESTART]"},
        {"Network.IPv6.Enabled", "yes", "[IPV6_CHANGE][CONFIG_CHANGE]"},
        {"Temperature.Detection.Status", "1", "[CHKTEMP_RESTART]"},
        // Prefixes and whole keys compare without letter case.
        {"network.sip.enabled", "yes", "[SIP_RESTART]"},
        {"BRAND.PRODSHORTNAME", "Cam-C", "[UPNP_SSDP_RESTART][BONJOUR_RESTART][HOSTNAME_CHANGE]"},
        // A whole key is not a prefix; an empty list item matches nothing.
        {"Brand.ProdShortNameX", "x", ""},
        {"Network.Foo", "x", ""},
        {"AudioSourceX", "x", ""},
        // Anchors, classes and counted repeats of the regexes.
        {"Recorder.R0.Type", "1", "[EVENT_RESTART][RECORDER_CHANGE]"},
        {"EventServers.FTP.F1.Address", "ftp.example", "[IPTABLES_RESTART]"},
        {"EventServers.FTP.F1.AddressBook", "x", ""},
        {"Image.I0.Appearance123.Enabled", "yes", "[CHANGE_DEFAULT_VIDEO][SPOOK_RESTART]"},  // no profile switch
        {"StreamProfile.MaxGroups", "2", "[STILL_IMAGE_CHANGE]"},
        {"MotionTracking.Enabled", "yes", "[SPOOK_RESTART]"},
        // A guard tour starts at once and queues no tag.
        {"GuardTour.G1.Running", "yes", ""},
    };
    for (const auto &c : cases) {
        clear_tags();
        param_nvram_set(c.key, c.value);
        EXPECT_EQ(tags(), c.tags) << c.key;
        EXPECT_EQ(nvram_safe_get("%s", c.key), c.value) << c.key << " is stored after its appliers ran";
    }
}

TEST_F(Appliers, ARowWithoutACheckRunsForAnUnchangedValue)
{
    start({{"Time.NTP.Server", "ntp.example"}});
    param_nvram_set("Time.NTP.Server", "ntp.example");
    EXPECT_EQ(tags(), "[TIME_RESTART]") << "the Time row has no check, the address row has one";
}

TEST_F(Appliers, Checks)
{
    start({{"Network.SIP.Enabled", "yes"},
           {"Properties.Image.ProfileMode", "Mode1"},
           {"Properties.Image.Resolution", "1920x1080,1280x720"},
           {"Image.I0.Appearance.Resolution", "1280x720"},
           {"Image.I0.Appearance.Format", "H264"}});
    const struct {
        nvram_check_fn check;
        const char *key;
        const char *value;
        int expected;
    } cases[] = {
        {check_change, "Network.SIP.Enabled", "yes", -1},
        {check_change, "Network.SIP.Enabled", "YES", 0},
        {check_change, "Network.SIP.Missing", "", 0},
        {check_change, "Network.SIP.%s%s%n", "yes", 0},
        {check_change, nullptr, "yes", 0},
        {check_change, "Network.SIP.Enabled", nullptr, 0},
        {check_profilemode_change, "Properties.Image.ProfileMode", "mode1", -1},
        {check_profilemode_change, "Properties.Image.ProfileMode", "Mode2", 0},
        {check_profilemode_change, nullptr, "Mode1", 0},
        {check_profilemode_change, "Properties.Image.ProfileMode", nullptr, 0},
        {check_defaultvideo_change, "Image.I0.Appearance.Resolution", "1280x720", -1},
        {check_defaultvideo_change, "Image.I0.Appearance.Resolution", "1920x1080", 0},
        {check_defaultvideo_change, "Image.I0.Appearance.Resolution", "640x480", -1},
        {check_defaultvideo_change, "image.i0.appearance.resolution", "640x480", -1},
        {check_defaultvideo_change, "Image.I0.Appearance.Format", "H264", -1},
        {check_defaultvideo_change, "Image.I0.Appearance.Format", "MJPEG", 0},
        {check_defaultvideo_change, "Image.I0.Appearance.Resolution", nullptr, 0},
        {check_defaultvideo_change, nullptr, "640x480", 0},
    };
    for (const auto &c : cases)
        EXPECT_EQ(c.check(c.key, c.value), c.expected) << text(c.key) << " = " << text(c.value);
}

TEST_F(Appliers, TagOnlyAppliersQueueTheirTags)
{
    start();
    const struct {
        nvram_applier_fn set;
        const char *key;
        const char *tags;
    } cases[] = {
        {set_timelapseprmchange, "Timelapse.Enabled", "[TIMELAPSE_RESTART]"},
        {set_system_time, "Time.NTP.Server", "[TIME_RESTART]"},
        {set_dips, "Network.DIPS.Enabled", "[DIPS_RESTART]"},
        {set_bonjour, "Network.Bonjour.Enabled", "[BONJOUR_RESTART]"},
        {set_profile_enable, "Image.I0.Appearance1.Enabled", "[MEGAMODE_CHANGE]"},
        {set_profilemode, "Properties.Image.ProfileMode", "[PROFILEMODE_CHANGE]"},
        {set_still_image_reconfig, "StreamProfile.MaxGroups", "[STILL_IMAGE_CHANGE]"},
        {set_motion, "Motion.M0.Left", "[MOTION_RESTART]"},
        {set_motion, "Motion.M0.Interval", "[MOTION_RESTART][MOTION_INTERVAL_RESTART]"},
        {set_motion, nullptr, "[MOTION_RESTART][MOTION_INTERVAL_RESTART]"},
        {set_privacymask, "PrivacyMask.M0.Enabled", "[PRIVACYMASK_RESTART]"},
        {set_aoi, nullptr, "[AOI_RESTART]"},
        {set_onvifscheudlenotify, "Onvif.ScheduleNotify.Enabled", ""},
        {set_GB28181, "GB28181.Enabled", "[GB28181_CHANGE]"},
        {set_sip, "Network.SIP.Enabled", "[SIP_RESTART]"},
        {set_upnp_ssdp, "Network.UPnP.Enabled", "[UPNP_SSDP_RESTART]"},
        {set_brand, "Brand.Brand", "[BRAND_RESTART]"},
        {set_recorder, "Recorder.R1.Type", "[RECORDER_CHANGE]"},
        {set_event, "Event.E0.Enabled", "[EVENT_RESTART][RECORDER_CHANGE]"},
        {set_event, "Recorder.R1.Type", "[EVENT_RESTART][RECORDER_CHANGE]"},
        {set_dns, "Network.Resolver.NameServer1", "[DNS_RESTART]"},
        {set_serial, "Serial.S0.BaudRate", "[SERIAL_RESTART]"},
        {set_icr, "IR.Strength", "[ICR_RESTART]"},
        {set_ip_notify, "Notify.Enabled", "[SEND_NOTIFY]"},
        {set_iptable, "SMTP.MailServer1", "[IPTABLES_RESTART]"},
        {set_telnetd, "Telnetd.Port", "[TELNETD_RESTART]"},
        {set_hostname, "Brand.ProdShortName", "[HOSTNAME_CHANGE]"},
        {set_IPv6, "Network.IPv6.Enabled", "[IPV6_CHANGE][CONFIG_CHANGE]"},
        {set_tamperingduration, "CameraTampering.T0.Duration", "[TAMPERING_CHANGE]"},
        {set_crossline, nullptr, "[CROSSLINE_CHANGE]"},
        {set_objdetection, nullptr, "[OBJDETECTION_CHANGE]"},
        {set_audiodetection, "AudioSource.A0.AlarmLevel", "[AUDIODETECTION_CHANGE]"},
        {set_SNMP, "Network.SNMP.Enabled", "[SNMP_CHANGE]"},
        {set_vmdwindow, nullptr, "[PEMURIVMD_CHANGE]"},
        {set_DIS, "VideoAnalytics.DIS.Enabled", "[DIS_RESTART]"},
        {set_openvpn, "OpenVPN.Enabled", "[OPENVPN_CHANGE]"},
        {set_QoS, "Network.QoS.Enabled", "[QOS_CHANGE]"},
        {set_continuousrecordingchange, "ContinuousRecording.Enabled", ""},
        {set_IEEE8021x, "Network.8021X.Enabled", "[IEEE8021X_CHANGE]"},
        {set_IEEE8023x, "Network.8023X", "[IEEE8023X_CHANGE]"},
        {set_CoS, "Network.CoS.Enabled", "[COS_CHANGE]"},
        {set_logserver, "Syslogd.Enabled", ""},
        {set_rebootschedule, "RebootSch.Enabled", "[REBOOTSCH_CHANGE]"},
        {set_swiperschedule, "SwiperSch.Enabled", "[SWIPERSCH_CHANGE"},
        {set_chktemprestart, "Temperature.Detection.Status", "[CHKTEMP_RESTART]"},
    };
    for (const auto &c : cases) {
        clear_tags();
        c.set(c.key, "1");
        EXPECT_EQ(tags(), c.tags) << text(c.key);
    }
    clear_tags();
    EXPECT_EQ(set_zelmspook_restart(), 0);
    EXPECT_EQ(tags(), "[ZELMSPOOK_RESTART]");

    clear_tags();
    EXPECT_EQ(set_icr(nullptr, "1"), 1002);
    EXPECT_EQ(set_icr("IR.Strength", nullptr), 1002);
    EXPECT_EQ(tags(), "") << "a refused call queues nothing";
}

TEST_F(Appliers, TagsThatDependOnBrandAndProperties)
{
    start({{"Brand.Brand", "zelm"},
           {"Properties.Onvif.SupportScheduleNotify", "YES"},
           {"Properties.ContinuousRecording.SupportFormat", "B2RAW"},
           {"Properties.Network.LogServer", "yes"}});
    const struct {
        nvram_applier_fn set;
        const char *key;
        const char *tags;
    } cases[] = {
        {set_event, "Recorder.R1.Type", ""},
        {set_event, "Event.E3.Enabled", "[EVENT_RESTART][RECORDER_CHANGE]"},
        {set_event, nullptr, "[EVENT_RESTART][RECORDER_CHANGE]"},
        {set_onvifscheudlenotify, "Onvif.ScheduleNotify.Enabled", "[ONVIF_SCHEDULE_CHANGE]"},
        {set_continuousrecordingchange, "ContinuousRecording.Enabled", "[CRECORD_PARAM_CHANGE]"},
        {set_logserver, "Syslogd.Enabled", "[LOGSERVER_CHANGE]"},
    };
    for (const auto &c : cases) {
        clear_tags();
        c.set(c.key, "1");
        EXPECT_EQ(tags(), c.tags) << text(c.key);
    }

    nvram_set("Brand.Brand", "Calderwyn");
    nvram_set("Properties.Onvif.SupportScheduleNotify", "no");
    clear_tags();
    set_onvifscheudlenotify("Onvif.ScheduleNotify.Enabled", "1");
    EXPECT_EQ(tags(), "[ONVIF_SCHEDULE_CHANGE]") << "this brand always has scheduled notices";
    EXPECT_EQ(set_continuousrecordingchange("ContinuousRecording.Enabled", "1"), 0);
}

// Through the store point: every matching row runs, in table order, before the value is stored.
TEST_F(Appliers, StorePointRunsEveryMatchingRow)
{
    start({{"Timelapse.Enabled", "no"},
           {"Brand.ProdShortName", "Cam-A"},
           {"Network.SIP.Enabled", "yes"},
           {"Properties.Image.ProfileMode", "Mode1"}});

    param_nvram_set("Timelapse.Enabled", "yes");
    EXPECT_EQ(tags(), "[TIMELAPSE_RESTART][TIME_RESTART]");
    EXPECT_EQ(nvram_safe_get("Timelapse.Enabled"), "yes");

    clear_tags();
    param_nvram_set("Brand.ProdShortName", "Cam-B");
    EXPECT_EQ(tags(), "[UPNP_SSDP_RESTART][BONJOUR_RESTART][HOSTNAME_CHANGE]");

    clear_tags();
    param_nvram_set("Brand.ProdShortName", "Cam-C");
    param_nvram_set("Brand.ProdShortName", "Cam-D");
    EXPECT_EQ(tags(), "[UPNP_SSDP_RESTART][BONJOUR_RESTART][HOSTNAME_CHANGE]") << "a pending tag is queued once";

    clear_tags();
    EXPECT_EQ(param_nvram_set("Network.SIP.Enabled", "yes"), -1) << "unchanged: nothing stored";
    EXPECT_EQ(tags(), "");
    param_nvram_set("Network.SIP.Enabled", "YES");
    EXPECT_EQ(tags(), "[SIP_RESTART]") << "this row compares with letter case";

    clear_tags();
    param_nvram_set("Properties.Image.ProfileMode", "MODE1");
    EXPECT_EQ(tags(), "") << "the profile mode compares without letter case";
    param_nvram_set("Properties.Image.ProfileMode", "Mode2");
    EXPECT_EQ(tags(), "[PROFILEMODE_CHANGE]");
}

}  // namespace
