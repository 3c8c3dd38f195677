#include "settings/applier_table.h"

#include "platform/nvram.h"
#include "settings/appliers.h"
#include "settings/pipeline.h"
#include "tests/settings/applier_fixture.h"

#include <cstring>
#include <regex.h>
#include <string>
#include <vector>

namespace {

struct ExpectedRow {
    const char *regex;
    const char *prefixes;
    const char *keys;
    nvram_check_fn check;
    nvram_applier_fn set;
    const char *name;
};

// The applier table as the system defines it, row for row.
const ExpectedRow kRows[] = {
    /* 0 */ {nullptr, "Timelapse", nullptr, check_change, set_timelapseprmchange, "set_timelapseprmchange"},
    /* 1 */ {"^GuardTour\\.G[0-9]{1,3}\\.Running", nullptr, nullptr, nullptr, set_guardtour, "set_guardtour"},
    /* 2 */
    {"^ContinuousRecording\\.C[0-9]{1,3}\\.MaxFreeSpace|^ContinuousRecording\\.C[0-9]{1,3}\\.MaxCyclingSpace|"
     "^ContinuousRecording\\.C[0-9]{1,3}\\.Enabled",
     nullptr, nullptr, check_change, set_continuousrecordingsizechange, "set_continuousrecordingsizechange"},
    /* 3 */ {nullptr, "GuardAutoPan.Running", nullptr, nullptr, set_autopan, "set_autopan"},
    /* 4 */ {nullptr, "Time", nullptr, nullptr, set_system_time, "set_system_time"},
    /* 5 */
    {nullptr, "Network.DIPS|Network.DIS|System.BoaPort|System.AlternateBoaPort", nullptr, check_change, set_dips,
     "set_dips"},
    /* 6 */ {nullptr, "Network.Bonjour", nullptr, check_change, set_bonjour, "set_bonjour"},
    /* 7 */ {nullptr, "System.BoaPort|System.AlternateBoaPort", nullptr, check_change, set_httpport, "set_httpport"},
    /* 8 */
    {nullptr,
     "Network.IPAddress|Network.SubnetMask|Network.DefaultRouter|Network.BootProto|Network.Interface.I0|"
     "Network.Interface.I1",
     nullptr, check_change, set_network, "set_network"},
    /* 9 */
    {nullptr, "Network.InterfaceSelectMode", nullptr, check_change, set_network_interface, "set_network_interface"},
    /* 10 */ {nullptr, "Network.Wireless", nullptr, check_change, set_wireless, "set_wireless"},
    /* 11 */ {nullptr, "Network.PPPoE", nullptr, check_change, set_pppoe, "set_pppoe"},
    /* 12 */
    {"^Image\\.I0\\.Appearance[0-9]{0,2}\\.Enabled", nullptr, nullptr, check_change, set_profile_enable,
     "set_profile_enable"},
    /* 13 */
    {nullptr, nullptr, "Properties.Image.ProfileMode", check_profilemode_change, set_profilemode, "set_profilemode"},
    /* 14 */
    {nullptr,
     "Layout.DefaultVideoFormat|Image.I0.Appearance.Format|Image.I0.Appearance.Resolution|"
     "Image.I0.Appearance.Compression|Image.I0.MPEG.|Image.I0.Stream.|Image.I0.RateControl.",
     nullptr, check_defaultvideo_change, set_default_streaming, "set_default_streaming"},
    /* 15 */
    {"^Image\\.I0\\.MPEG[0-9]{0,2}\\.PCount|^Image\\.I0\\.Appearance[0-9]{0,2}\\.Type|"
     "^Image\\.I0\\.Appearance[0-9]{0,2}\\.Format|^Image\\.I0\\.Appearance[0-9]{0,2}\\.Resolution",
     "Network.RTSP|Network.RTP|KVD.", "Image.I0.Appearance.FlipRotation|Audio.A0.Enabled", check_change,
     set_spook_restart, "set_spook_restart"},
    /* 16 */
    {"^Image\\.I0\\.Appearance[0-9]{0,2}\\.Format|^Image\\.I0\\.Appearance[0-9]{0,2}\\.Resolution", nullptr,
     "StreamProfile.MaxGroups|ImageSource.I0.Video.AspectRatio", check_change, set_still_image_reconfig,
     "set_still_image_reconfig"},
    /* 17 */
    {nullptr, "Image.I0.Appearance|Network.RTP.R",
     "Audio.A0.Enabled|AudioSource.A0.AudioEncoding|Audio.DuplexMode|AudioSource.A0.AudioUploadEncoding|"
     "Network.RTSP.Port|Network.RTP.StartPort|Network.RTP.EndPort|Network.RTP.H264PayloadSize|"
     "Network.UPnP.NATTraversal.RtspPort|GB28181.Enabled|GB28181.ProfileNo|GB28181.SServerSIPPort|"
     "GB28181.DeviceID",
     check_change, set_spook_restart_flag, "set_spook_restart_flag"},
    /* 18 */
    {"^Image\\.I0\\.Appearance[0-9]{0,2}\\.OverlayImage$",
     "OverlayImage.|Image.I0.Text.|Image.I1.Text.|Image.I2.Text.|Image.I3.Text.|Image.I0.Overlay.",
     "Image.DateFormat|Image.OwnDateFormat|Image.OwnDateFormatEnabled|Image.TimeFormat|Image.OwnTimeFormat|"
     "Image.OwnTimeFormatEnabled|Image.UserDefStringEnabled",
     check_change, set_osd, "set_osd_string"},
    /* 19 */
    {nullptr, "Audio.|", "AudioSource.A0.BitRate|AudioSource.A0.SampleRate|AudioSource.A0.AudioEncoding",
     check_change, set_audio_reconfig, "set_audio_reconfig"},
    /* 20 */
    {nullptr,
     "Image.I0.Appearance|Image.I0.MPEG|Image.I0.RateControl|Image.I0.Stream|Fisheye.Position|MotionTracking",
     nullptr, check_change, set_spook_reconfig, "set_spook_reconfig"},
    /* 21 */ {nullptr, "DVM.", nullptr, check_change, set_dvm, "set_dvm"},
    /* 22 */ {nullptr, "Motion.", nullptr, check_change, set_motion, "set_motion"},
    /* 23 */ {nullptr, "PrivacyMask", nullptr, check_change, set_privacymask, "set_privacymask"},
    /* 24 */ {nullptr, "AOI", nullptr, check_change, set_aoi, "set_aoi"},
    /* 25 */
    {nullptr, "HTTPS.|System.BoaGroupPolicy|System.AlternateBoaPort", nullptr, check_change, set_https, "set_https"},
    /* 26 */
    {nullptr, "Onvif.ScheduleNotify", nullptr, check_change, set_onvifscheudlenotify, "set_onvifscheudlenotify"},
    /* 27 */
    {nullptr, nullptr, "Onvif.Enabled|Onvif.Version|Onvif.DVMMode|PTZ.SerDrivers.Ser0Driver", check_change,
     set_onvif, "set_onvif"},
    /* 28 */ {nullptr, "GB28181.", nullptr, check_change, set_GB28181, "set_GB28181"},
    /* 29 */
    {"^StreamProfile\\.S([0-9]{1,3})\\.Parameters", nullptr, nullptr, check_change, set_streamprofile,
     "set_streamprofile"},
    /* 30 */ {nullptr, "Network.DNSUpdate", nullptr, check_change, set_ddns, "set_ddns"},
    /* 31 */ {nullptr, "Network.SIP", nullptr, check_change, set_sip, "set_sip"},
    /* 32 */ {nullptr, "Network.UPnP.NATTraversal", nullptr, check_change, set_upnp_nat, "set_upnp_nat"},
    /* 33 */
    {nullptr, nullptr,
     "Network.UPnP.Enabled|Network.UPnP.FriendlyName|Properties.User.DefinableParam|Brand.ProdShortName",
     check_change, set_upnp_ssdp, "set_upnp_ssdp"},
    /* 34 */
    {nullptr, nullptr, "Network.Bonjour.Enabled|Network.Bonjour.FriendlyName|Brand.ProdShortName", check_change,
     set_bonjour, "set_bonjour"},
    /* 35 */
    {nullptr, nullptr, "Network.Interface.I0.Active.MACAddress|Properties.System.HardwareID", check_change, set_mac,
     "set_mac"},
    /* 36 */ {nullptr, nullptr, "Brand.Brand|Brand.ProdNbr", check_change, set_brand, "set_brand"},
    /* 37 */ {"^Recorder\\.R([1-9]{1,3})\\.", nullptr, nullptr, check_change, set_recorder, "set_recorder"},
    /* 38 */ {nullptr, "Recorder.|Event.", nullptr, check_change, set_event, "set_event"},
    /* 39 */ {nullptr, "Network.Resolver", nullptr, check_change, set_dns, "set_dns"},
    /* 40 */ {nullptr, "PTZ.SerDrivers|Serial.", nullptr, check_change, set_serial, "set_serial"},
    /* 41 */ {nullptr, nullptr, "PTZ.Various.V0.CamId", check_change, set_ptz, "set_ptz"},
    /* 42 */
    {nullptr, nullptr,
     "ImageSource.I0.Sensor.Exposure|ImageSource.I0.Sensor.ExposureTime|ImageSource.I0.Sensor.ExposureValue|"
     "ImageSource.I0.Sensor.Gain|ImageSource.I0.Sensor.AutoMaxGain|ImageSource.I0.Video.DetectedMethod|"
     "ImageSource.I0.Video.DetectedType|ImageSource.I0.Sensor.OutdoorMaxExposure|"
     "ImageSource.I0.Sensor.MaxExposure|ImageSource.I0.Sensor.CustomizeMinShutter1|"
     "ImageSource.I0.Sensor.CustomizeMaxShutter1|ImageSource.I0.Sensor.CustomizeMinShutter2|"
     "ImageSource.I0.Sensor.CustomizeMaxShutter2|ImageSource.I0.Sensor.CustomizeMinShutter3|"
     "ImageSource.I0.Sensor.CustomizeMaxShutter3|ImageSource.I0.Sensor.OutdoorShortMaxExposure|"
     "ImageSource.I0.Sensor.ShortExposureTime",
     check_change, set_exposurecontrol, "set_exposurecontrol"},
    /* 43 */
    {nullptr, "ImageSource.I0.Sensor.|ImageSource.I0.IrisControl.|ImageSource.I0.Video.", nullptr, check_change,
     set_sensor, "set_sensor"},
    /* 44 */
    {nullptr, nullptr, "Motor.Iris.HomeCount|Motor.Iris.Reverse", check_change, g_F_n_SetIrisPos, "set_iris_pos"},
    /* 45 */
    {nullptr, nullptr,
     "ImageSource.I0.DayNight.ICR|ImageSource.I0.DayNight.PhotoSensorMode|IR.MaxPwmDuty|IR.Strength|"
     "ImageSource.I0.DayNight.IcrOnThreshold|ImageSource.I0.DayNight.IcrOffThreshold|"
     "ImageSource.I0.DayNight.ICRCtrl|ImageSource.I0.DayNight.IRCtrl|ImageSource.I0.DayNight.IcrEffectTime",
     check_change, set_icr, "set_icr"},
    /* 46 */
    {nullptr, nullptr,
     "ImageSource.I0.DayNight.ImgCtrl|ImageSource.I0.DayNight.ImgCtrlBWThreshold|"
     "ImageSource.I0.DayNight.ImgCtrlColorThreshold|ImageSource.I0.DayNight.ImgCtrlEffectTime",
     check_change, set_imgctrl, "set_imgctrl"},
    /* 47 */
    {nullptr, nullptr,
     "ImageSource.I0.DayNight.IrCutFilter|IR.MaxPwmDuty|IR.Strength|ImageSource.I0.DayNight.IROnThreshold|"
     "ImageSource.I0.DayNight.IROffThreshold|ImageSource.I0.DayNight.IREffectTime",
     check_change, set_ir, "set_ir"},
    /* 48 */ {nullptr, nullptr, "Image.I0.Appearance.Rotation", check_change, set_rotation, "set_rotation"},
    /* 49 */
    {nullptr, nullptr,
     "AudioSource.A0.InputGain|AudioSource.A0.InputType|AudioSource.A0.OutputGain|AudioSource.A0.MuteOnPT|"
     "Audio.A0.Enabled|Audio.A0.SpeakerOut|Audio.DuplexMode",
     check_change, set_audio, "set_audio"},
    /* 50 */ {nullptr, "Notify.", nullptr, check_change, set_ip_notify, "set_ip_notify"},
    /* 51 */
    {"^EventServers\\.FTP\\.F.\\.Address$|^EventServers\\.HTTP\\.H.\\.Address$|^EventServers\\.HTTP\\.H.\\.Proxy$|"
     "^EventServers\\.SAMBA\\.S.\\.Address$|^EventServers\\.TCP\\.T.\\.Address$",
     nullptr, "Time.NTP.Server|SMTP.MailServer1|Notify.HTTP.Address|Notify.HTTP.Proxy|Notify.TCP.Address",
     check_change, set_iptable, "set_iptable"},
    /* 52 */ {nullptr, nullptr, "Telnetd.Enabled|Telnetd.Port", check_change, set_telnetd, "set_telnetd"},
    /* 53 */ {nullptr, nullptr, "NetworkLED.Usage|StatusLED.Usage", check_change, set_led, "set_led"},
    /* 54 */ {nullptr, nullptr, "Brand.ProdShortName", check_change, set_hostname, "set_hostname"},
    /* 55 */ {nullptr, "Network.IPv6.", nullptr, check_change, set_IPv6, "set_IPv6"},
    /* 56 */
    {nullptr, "CameraTampering.T0.", "EventDetection.CameraTampering", check_change, set_tamperingduration,
     "set_tamperingduration"},
    /* 57 */ {nullptr, "CrossLine.", nullptr, check_change, set_crossline, "set_crossline"},
    /* 58 */ {nullptr, "ObjectDetection.", nullptr, check_change, set_objdetection, "set_objdetection"},
    /* 59 */
    {nullptr, nullptr, "AudioSource.A0.AlarmLevel|EventDetection.AudioDetection", check_change, set_audiodetection,
     "set_audiodetection"},
    /* 60 */ {nullptr, "Network.SNMP.", nullptr, check_change, set_SNMP, "set_SNMP"},
    /* 61 */
    {nullptr, "FaceDetection.|VideoAnalytics.FD.", "EventDetection.FaceDetection", check_change, set_facedetection,
     "set_facedetection"},
    /* 62 */
    {nullptr, "VMDWindow.|VideoAnalytics.OD.", "EventDetection.PemuriOD", check_change, set_vmdwindow,
     "set_vmdwindow"},
    /* 63 */ {nullptr, "VideoAnalytics.DIS.", nullptr, check_change, set_DIS, "set_dis"},
    /* 64 */ {nullptr, "OpenVPN.", nullptr, check_change, set_openvpn, "set_openvpn"},
    /* 65 */ {nullptr, "Network.QoS.", nullptr, check_change, set_QoS, "set_QoS"},
    /* 66 */ {nullptr, nullptr, "Motor.Mount.Type", check_change, set_mount_type, "set_mount_type"},
    /* 67 */
    {nullptr, nullptr, "ContinuousRecording.C1.RecordPath", check_change, set_continuousrecordingpath,
     "set_continuousrecordingpath"},
    /* 68 */
    {nullptr, nullptr, "ContinuousRecording.Enabled", check_change, set_continuousrecordingpath,
     "set_continuousrecordingpath"},
    /* 69 */
    {nullptr, "ContinuousRecording.", nullptr, check_change, set_continuousrecordingchange,
     "set_continuousrecordingchange"},
    /* 70 */ {nullptr, nullptr, "Fast.Cloud", check_change, set_fastcloud, "set_fastcloud"},
    /* 71 */ {nullptr, "Network.8021X.", nullptr, check_change, set_IEEE8021x, "set_IEEE8021x"},
    /* 72 */ {nullptr, "Network.8023X", nullptr, check_change, set_IEEE8023x, "set_IEEE8023x"},
    /* 73 */ {nullptr, "Network.CoS.", nullptr, check_change, set_CoS, "set_CoS"},
    /* 74 */
    {nullptr, "Storage.S1.", "Storage.S1.Folder", check_change, set_NetworkShareParam, "set_NetworkShareParam"},
    /* 75 */ {nullptr, "Syslogd.", nullptr, check_change, set_logserver, "set_logserver"},
    /* 76 */ {nullptr, "RebootSch.", nullptr, check_change, set_rebootschedule, "set_rebootschedule"},
    /* 77 */ {nullptr, "SwiperSch.", nullptr, check_change, set_swiperschedule, "set_swiperschedule"},
    /* 78 */
    {nullptr, nullptr, "ContinuousRecording.Heartbeat.Status", check_change, set_continuousrecordingheartbeat,
     "set_continuousrecordingheartbeat"},
    /* 79 */
    {nullptr, nullptr, "System.BoaProtViewer", check_change, set_boaprotviewer, "set_continuousrecordingheartbeat"},
    /* 80 */ {nullptr, "Temperature.Detection.St", nullptr, check_change, set_chktemprestart, "set_chktemprestart"},
};

std::string text(const char *s)
{
    return s ? s : "<null>";
}

TEST(AppliersTable, DataTableIsTheRowListInOrder)
{
    auto data = nvram_set_handler_data();
    ASSERT_EQ(data.size(), std::size(kRows));
    for (size_t i = 0; i < data.size(); ++i) {
        SCOPED_TRACE("row " + std::to_string(i));
        EXPECT_EQ(text(data[i].key_regex), text(kRows[i].regex));
        EXPECT_EQ(text(data[i].prefix_list), text(kRows[i].prefixes));
        EXPECT_EQ(text(data[i].exact_list), text(kRows[i].keys));
        EXPECT_EQ(data[i].check, kRows[i].check);
        EXPECT_EQ(data[i].set, kRows[i].set);
        EXPECT_EQ(text(data[i].name), text(kRows[i].name));
        if (data[i].key_regex) {
            regex_t re;
            EXPECT_EQ(regcomp(&re, data[i].key_regex, REG_EXTENDED | REG_NOSUB), 0);
            regfree(&re);
        }
    }
}

TEST(AppliersTable, ExportedTableHoldsTheBuiltRowsAndEndsWithTheNullRow)
{
    std::vector<const NvramSetHandlerRow *> built;
    for (const NvramSetHandlerRow &row : nvram_set_handler_data())
        if (row.set)
            built.push_back(&row);
    ASSERT_FALSE(built.empty());

    size_t n = 0;
    for (; nvram_set_handlers[n].set; ++n) {
        ASSERT_LT(n, built.size());
        EXPECT_EQ(nvram_set_handlers[n].set, built[n]->set) << "row " << n;
        EXPECT_STREQ(nvram_set_handlers[n].name, built[n]->name) << "row " << n;
        EXPECT_EQ(nvram_set_handlers[n].prefix_list, built[n]->prefix_list) << "row " << n;
    }
    EXPECT_EQ(n, built.size()) << "a row without its applier must not end the table early";
    const NvramSetHandlerRow &end = nvram_set_handlers[n];
    EXPECT_TRUE(!end.key_regex && !end.prefix_list && !end.exact_list && !end.check && !end.name);
    EXPECT_EQ(nvram_set_handlers[n - 1].set, set_chktemprestart) << "the last row is there";
}

// Matches a key against one row as the settings pipeline does.
bool row_matches(const NvramSetHandlerRow &row, const char *key)
{
    if (row.prefix_list && check_validate_page(key, row.prefix_list, 0))
        return true;
    if (row.exact_list && check_validate_page(key, row.exact_list, 1))
        return true;
    if (!row.key_regex)
        return false;
    regex_t re;
    if (regcomp(&re, row.key_regex, REG_EXTENDED | REG_NOSUB) != 0)
        return false;
    bool hit = regexec(&re, key, 0, nullptr, 0) == 0;
    regfree(&re);
    return hit;
}

std::vector<int> matching_rows(const char *key)
{
    std::vector<int> rows;
    auto data = nvram_set_handler_data();
    for (size_t i = 0; i < data.size(); ++i)
        if (row_matches(data[i], key))
            rows.push_back(static_cast<int>(i));
    return rows;
}

TEST(AppliersTable, KeysMatchTheRowsTheyShould)
{
    const struct {
        const char *key;
        std::vector<int> rows;
    } cases[] = {
        // Keys that fire several rows.
        {"Image.I0.Appearance.Format", {14, 15, 16, 17, 20}},
        {"Image.I0.Appearance1.Format", {15, 16, 17, 20}},
        {"Image.I0.Appearance12.Resolution", {15, 16, 17, 20}},
        {"Image.I0.Appearance1.Enabled", {12, 17, 20}},
        {"Audio.A0.Enabled", {15, 17, 19, 49}},
        {"AudioSource.A0.AudioEncoding", {17, 19}},
        {"System.BoaPort", {5, 7}},
        {"System.AlternateBoaPort", {5, 7, 25}},
        {"Brand.ProdShortName", {33, 34, 54}},
        {"ImageSource.I0.Sensor.Exposure", {42, 43}},
        {"ImageSource.I0.Video.DetectedType", {42, 43}},
        {"Timelapse.Enabled", {0, 4}},
        {"Network.RTP.R0.Port", {15, 17}},
        {"ContinuousRecording.C2.Enabled", {2, 69}},
        {"ContinuousRecording.Enabled", {68, 69}},
        {"ContinuousRecording.C1.RecordPath", {67, 69}},
        {"ContinuousRecording.Heartbeat.Status", {69, 78}},
        {"Recorder.R1.Type", {37, 38}},
        {"IR.MaxPwmDuty", {45, 47}},
        {"Network.Interface.I0.Active.MACAddress", {8, 35}},
        {"GB28181.Enabled", {17, 28}},
        {"Network.UPnP.NATTraversal.RtspPort", {17, 32}},
        {"Time.NTP.Server", {4, 51}},
        {"PTZ.SerDrivers.Ser0Driver", {27, 40}},
        {"Image.I0.Appearance.OverlayImage", {17, 18, 20}},
        // Prefixes and whole keys compare without letter case.
        {"audio.a0.enabled", {15, 17, 19, 49}},
        {"network.pppoe.password", {11}},
        {"BRAND.PRODSHORTNAME", {33, 34, 54}},
        // A whole key is not a prefix; an empty list item matches nothing.
        {"Brand.ProdShortNameX", {}},
        {"Network.Foo", {}},
        {"AudioSourceX", {}},
        // Anchors, classes and counted repeats of the regexes.
        {"Recorder.R0.Type", {38}},
        {"EventServers.FTP.F1.Address", {51}},
        {"EventServers.FTP.F1.AddressBook", {}},
        {"Image.I0.Appearance1.OverlayImageX", {17, 20}},
        {"Image.I0.Appearance123.Enabled", {17, 20}},
        {"StreamProfile.S1.Parameters", {29}},
        {"xGuardTour.G1.Running", {}},
        {"GuardTour.G1.Running", {1}},
        {"Motion.M0.Interval", {22}},
        {"MotionTracking.Enabled", {20}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(matching_rows(c.key), c.rows) << c.key;
}

class Appliers : public SimulatedCamera {};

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
