// Image settings through camcgi-host over loopback: a param.cgi update of each family reaches
// the sensor, GPIO and streaming daemons (played by readers on their pipes under the host's
// root) with exactly its lines, messages and commands; an unchanged value sends nothing; a value
// outside its form is refused and sends nothing.
#include "tests/settings/daemon_lines.h"
#include "tests/support/host_process.h"
#include "tests/support/http_client.h"
#include "tests/support/wait.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cctype>
#include <chrono>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

const char kAdmin[] = "Authorization: Basic YWRtaW46YWRtaW4=\r\n";  // admin:admin, the default account

// The camera's daemons for one host: a reader on each pipe, and the simulated camera's logs.
class Daemons {
public:
    explicit Daemons(const HostProcess &host) : host_(host)
    {
        for (const char *pipe : kImagePipes) {
            std::string path = host.root().path(pipe);
            if (::mkfifo(path.c_str(), 0600) != 0)
                continue;
            fds_[pipe] = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        }
    }
    ~Daemons()
    {
        for (auto &[pipe, fd] : fds_)
            if (fd >= 0)
                ::close(fd);
    }
    bool listening() const
    {
        for (const auto &[pipe, fd] : fds_)
            if (fd < 0)
                return false;
        return fds_.size() == std::size(kImagePipes);
    }
    // What arrived since the last call.
    Sent received()
    {
        Sent r;
        r.sensor = pipe_lines("/tmp/sensor_pipe");
        r.gpio = pipe_lines("/tmp/gpio_ctrl");
        r.stream = pipe_lines("/tmp/stream");
        r.autoscene = pipe_lines("/tmp/autoscene_fifo");
        r.messages = new_log_lines("/.sim/messages.log");
        r.commands = new_log_lines("/.sim/commands.log");
        return r;
    }

private:
    Lines pipe_lines(const char *pipe)
    {
        std::string text;
        char buf[1024];
        for (ssize_t n; (n = ::read(fds_.at(pipe), buf, sizeof buf)) > 0;)
            text.append(buf, static_cast<size_t>(n));
        return lines_of(text);
    }
    Lines new_log_lines(const char *log)
    {
        std::ifstream in(host_.root().path(log), std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        std::string text = s.str();
        size_t &seen = seen_[log];
        std::string fresh = text.size() > seen ? text.substr(seen) : "";
        seen = text.size();
        return lines_of(fresh);
    }

    const HostProcess &host_;
    std::map<std::string, int> fds_;
    std::map<std::string, size_t> seen_;
};

std::vector<std::string> host_args(const std::vector<std::string> &sets)
{
    std::vector<std::string> args = {"--product", "MD8563", "--no-simulated-pipes"};  // the test reads them
    for (const std::string &s : sets) {
        args.push_back("--set");
        args.push_back(s);
    }
    return args;
}

class ImageHost {
public:
    explicit ImageHost(const std::vector<std::string> &sets) : host(host_args(sets)), daemons(host) {}

    std::optional<HttpResponse> get(const std::string &target)
    {
        return http_exchange(host.port(), http_get(target, kAdmin));
    }
    // One update; its reply body once the change handlers that follow the reply have run.
    std::string update(const std::string &query)
    {
        std::optional<HttpResponse> r = get("/param.cgi?action=update&" + query);
        // Requests run one at a time, so once this answers the update's handlers are done.
        get("/getparam.cgi?Brand.Brand");
        return r ? r->body : "<no reply>";
    }
    std::string stored(const std::string &key)
    {
        std::optional<HttpResponse> r = get("/getparam.cgi?" + key);
        if (!r)
            return "<no reply>";
        std::string prefix = key + "=";
        if (r->body.rfind(prefix, 0) != 0)
            return "<" + r->body + ">";
        return r->body.substr(prefix.size(), r->body.find("\r\n") - prefix.size());
    }

    HostProcess host;
    Daemons daemons;
};

struct FamilyCase {
    const char *family;
    std::vector<std::string> sets;  // --set KEY=VALUE over the MD8563 profile (platform 6.T)
    const char *query;
    Sent received;
    std::map<std::string, std::string> stored;
};

void PrintTo(const FamilyCase &c, std::ostream *os)
{
    *os << c.family << ": " << c.query;
}

const char kKillPIris[] = "kill -9 $(ps -w | grep '[l]um' | grep '[a]utopiris' | awk '{print $1}')";

const FamilyCase kFamilies[] = {
    {"picture keys and their twins", {},
     "ImageSource.I0.Video.Brightness=60&ImageSource.I0.Sensor.Hue=30&ImageSource.I0.Video.Sharpness=45",
     {.sensor = {"SENSOR:brightness:set:60", "SENSOR:sharpness:set:45", "SENSOR:hue:set:30"}},
     {{"ImageSource.I0.Sensor.Brightness", "60"}, {"ImageSource.I0.Video.Hue", "30"},
      {"ImageSource.I0.Sensor.Sharpness", "45"}}},
    {"night to day",
     {"ImageSource.I0.Sensor.NightModeEnabled=yes", "ImageSource.I0.Sensor.NightModeStatus=on",
      "ImageSource.I0.Sensor.Brightness=70", "ImageSource.I0.IrisControl.ManualStep=90"},
     "ImageSource.I0.Sensor.NightModeStatus=off",
     {.sensor = {"SENSOR:brightness:set:70", "SENSOR:contrast:set:50", "SENSOR:sharpness:set:50",
                 "SENSOR:saturation:set:50", "SENSOR:2dnr:set:50", "SENSOR:anr_pwr:set:50", "SENSOR:ae:set:1",
                 "SENSOR:frequency:set:60", "SENSOR:exposure:set:30", "SENSOR:max_gain:set:100"},
      .messages = {"g_F_n_CameraSendMsg 1 81 90 0 0 0 0 0"},
      .commands = {"sensors_control -s ai 1&"}},
     {{"ImageSource.I0.Video.Brightness", "70"}}},
    {"day key at night", {"ImageSource.I0.Sensor.NightModeEnabled=yes", "ImageSource.I0.Sensor.NightModeStatus=on"},
     "ImageSource.I0.Sensor.Contrast=20", {}, {{"ImageSource.I0.Sensor.Contrast", "20"}, {"ImageSource.I0.Video.Contrast", "50"}}},
    {"colour level with the ICR at night", {"ImageSource.I0.DayNight.ICR=night"}, "ImageSource.I0.Sensor.ColorLevel=80",
     {}, {{"ImageSource.I0.Video.ColorLevel", "80"}}},
    {"noise reduction", {"ImageSource.I0.Sensor.NR_Strength=35"}, "ImageSource.I0.Sensor.NR=manual",
     {.sensor = {"SENSOR:anr:set:0", "SENSOR:anr_pwr:set:35"}, .stream = {"reconfig"}}, {}},
    {"de-noise on version 6", {}, "ImageSource.I0.Sensor.De-Noise=centerweight_5", {.stream = {"reconfig"}},
     {{"ImageSource.I0.Sensor.De-Noise", "centerweight_5"}}},
    {"wide dynamic range", {"ImageSource.I0.Sensor.ATREX_Strength=99"},
     "ImageSource.I0.Sensor.WDR=yes&ImageSource.I0.Sensor.ATREX=on",
     {.sensor = {"SENSOR:hdr:set:1", "SENSOR:acc_pwr:set:99"}}, {}},
    {"back light on 6.T", {}, "ImageSource.I0.Sensor.BLC=on", {.sensor = {"SENSOR:acc_bk:set:1"}}, {}},
    {"back light on 6.S", {"Properties.Firmware.SoftwareVersion=6.S.3.1"}, "ImageSource.I0.Sensor.BLC=on",
     {.gpio = {"Backlight Enabled"}}, {}},
    {"GPIO switches", {}, "ImageSource.I0.Sensor.AES=on&ImageSource.I0.Sensor.LowLuxEnhance=auto",
     {.gpio = {"Lowlux Enabled", "AES Enabled"}}, {}},
    {"manual white balance", {"ImageSource.I0.Sensor.GGain=40"},
     "ImageSource.I0.Sensor.WhiteBalance=manual&ImageSource.I0.Sensor.RGain=30",
     {.sensor = {"SENSOR:awb:set:2", "SENSOR:rgain:set:30", "SENSOR:ggain:set:40"}}, {}},
    {"white balance offsets", {}, "ImageSource.I0.Sensor.AWBBOffset=-12",
     {.sensor = {"SENSOR:awb:set:1", "SENSOR:awb_offset_r:set:0", "SENSOR:awb_offset_b:set:-12"}}, {}},
    {"colour matrix", {"ImageSource.I0.Sensor.CCMBG=-3"}, "ImageSource.I0.Sensor.CCM=manual&ImageSource.I0.Sensor.CCMRG=7",
     {.sensor = {"SENSOR:ccm:set:0", "SENSOR:ccm_rg:set:7", "SENSOR:ccm_rb:set:0", "SENSOR:ccm_gr:set:0",
                 "SENSOR:ccm_gb:set:0", "SENSOR:ccm_br:set:0", "SENSOR:ccm_bg:set:-3"}},
     {}},
    {"exposure customize2, pal",
     {"ImageSource.I0.Video.DetectedType=pal", "ImageSource.I0.Sensor.CustomizeMaxShutter2=200"},
     "ImageSource.I0.Sensor.Exposure=customize2&ImageSource.I0.Sensor.CustomizeMinShutter2=5",
     {.sensor = {"SENSOR:ae:set:3", "SENSOR:min_exposure:set:5", "SENSOR:max_exposure:set:200", "SENSOR:max_gain:set:100"},
      .commands = {"sensors_control -s ai 1&"}},
     {}},
    {"manual exposure", {"ImageSource.I0.Sensor.ExposureTime=50"},
     "ImageSource.I0.Sensor.Exposure=manual&ImageSource.I0.Sensor.Gain=24",
     {.sensor = {"SENSOR:ae:set:2", "SENSOR:exposure_time:set:50", "SENSOR:gain:set:24"},
      .commands = {"sensors_control -s ai 0&"}},
     {}},
    {"video standard", {}, "ImageSource.I0.Video.DetectedType=pal",
     {.sensor = {"SENSOR:frequency:set:1", "SENSOR:ae:set:1", "SENSOR:frequency:set:50", "SENSOR:exposure:set:30",
                 "SENSOR:max_gain:set:100"},
      .commands = {"sensors_control -s ai 1&"}},
     {{"ImageSource.I0.Video.VideoOutputType", "pal"}}},
    {"iris off on 6.T", {}, "ImageSource.I0.IrisControl.Enabled=irisoff", {.commands = {"sensors_control -s ai 2&"}}, {}},
    {"P-Iris lens", {"Motor.Iris.HomeCount=120"}, "ImageSource.I0.IrisControl.Type=P-Iris&Motor.Iris.TotalCount=310",
     {.messages = {"g_F_n_CameraSendMsg 1 86 1 0 0 0 0 0"}, .commands = {kKillPIris, "lum autopiris&"}},
     {{"ImageSource.I0.IrisControl.Type", "P-Iris"}}},
    {"P-Iris opened", {"ImageSource.I0.IrisControl.Type=P-Iris", "Motor.Iris.TotalCount=310"},
     "ImageSource.I0.IrisControl.Enabled=irison",
     {.messages = {"g_F_n_CameraSendMsg 1 81 310 0 0 0 0 0"}, .commands = {kKillPIris}}, {}},
    {"iris on 6.D", {"Properties.Firmware.SoftwareVersion=6.D.2.0"}, "ImageSource.I0.IrisControl.Enabled=no",
     {.commands = {"kill -9 $(ps -w | grep '[l]um' | grep '[a]utoiris' | awk '{print $1}')", "lum autoiris -c &"}}, {}},
    {"iris on 5.0", {"Properties.Firmware.SoftwareVersion=5.0.9", "ImageSource.I0.IrisControl.Enabled=no"},
     "ImageSource.I0.IrisControl.Enabled=yes", {.sensor = {"SENSOR:ai:set:1"}}, {}},
    {"IR on at once", {}, "ImageSource.I0.DayNight.IrCutFilter=yes", {.messages = {"trigger_ir on"}}, {}},
    {"IR automatic", {"ImageSource.I0.DayNight.IrCutFilter=no"}, "ImageSource.I0.DayNight.IrCutFilter=auto",
     {.messages = {"trigger_ir auto"}}, {}},
    {"ICR", {}, "ImageSource.I0.DayNight.ICR=day", {.messages = {"change_PhotoSensorMode off", "trigger_icr day"}}, {}},
    {"image control", {}, "ImageSource.I0.DayNight.ImgCtrl=color", {.messages = {"trigger_imgctrl color"}}, {}},
    {"rotation with a motion window",
     {"Motion.M0.Name=door", "Motion.M0.Left=1000", "Motion.M0.Right=3000", "Motion.M0.Top=0", "Motion.M0.Bottom=9999"},
     "Image.I0.Appearance.Rotation=90",
     {.sensor = {"SENSOR:mirror:set:1", "SENSOR:flip:set:0"}, .stream = {"reconfig"}},
     {{"Motion.M0.Left", "7000"}, {"Motion.M0.Right", "9000"}, {"Motion.M0.Top", "0"}, {"Properties.FaceDetection.Flip", "no"}}},
    {"rotation of a PTZ camera", {"Properties.PTZ.Rotation=0,90,180,270"}, "Image.I0.Appearance.Rotation=180",
     {.messages = {"CameraSendMsg 62 1 1 0 0 0 0"}}, {}},
    {"mount type", {}, "Motor.Mount.Type=mini", {.commands = {"pictl L3 &"}}, {}},
    {"privacy masks drawn with sensors_control",
     {"Properties.ImageSource.Sensor=sony_its", "Properties.DynamicParam.MaxPrivacyMask=2",
      "Image.I0.Appearance.Rotation=90", "PrivacyMask.M1.Name=till", "PrivacyMask.M1.Left=1000",
      "PrivacyMask.M1.Right=2000", "PrivacyMask.M1.Top=3000", "PrivacyMask.M1.Bottom=4000", "PrivacyMask.M1.Level=3"},
     "PrivacyMask.M1.Left=1500",
     {.sensor = {"SENSOR:mask0_enable:set:0"}, .stream = {"reconfig"},
      .commands = {"sensors_control -ss mask 1 1 8000 8500 3000 4000 3&"}},
     {{"PrivacyMask.M1.Left", "1500"}}},
    {"tampering", {}, "EventDetection.CameraTampering=yes",
     {.messages = {"g_S_VARestart", "g_F_n_SendMessageCommand 7"}}, {}},
    {"audio detection", {"Audio.A0.Enabled=yes", "AudioSource.A0.AlarmOffset=4"},
     "EventDetection.AudioDetection=yes&AudioSource.A0.AlarmLevel=65",
     {.stream = {"reconfig"}, .messages = {"g_F_n_SendMessageCommand 0"},
      .commands = {"killall adetector; adetector '65' '4'&"}},
     {}},
    {"face detection", {"Properties.FaceDetection.Detection=yes", "Properties.DynamicParam.MaxFaceDetection=1",
                        "FaceDetection.F0.Name=lobby"},
     "FaceDetection.FDSensitivity=80", {.stream = {"reconfig"}, .messages = {"g_F_n_SendMessageCommand 20"}},
     {{"EventDetection.FaceDetection", "yes"}, {"FaceDetection.Sensitivity", "50"}}},
    {"video analytics", {}, "EventDetection.PemuriOD=yes", {.messages = {"g_F_n_SendMessageCommand 22", "g_S_VARestart"}}, {}},
    {"automatic scene", {"Properties.ImageSource.AutoScene=yes"}, "ImageSource.I0.Sensor.Defog=2",
     {.sensor = {"SENSOR:afog:set:2"}, .autoscene = {"reconfig"}}, {}},
    {"overlay text", {}, "Image.I0.Text.UTF8String=Gate%25201",
     {.stream = {"reconfig_osd"}}, {{"Image.I0.Text.String", "Gate 1"}, {"Image.I0.Text.TextType", "ASCII"}}},
};

class ImageFamilies : public testing::TestWithParam<FamilyCase> {};

TEST_P(ImageFamilies, ReachTheDaemonsWithExactlyTheirLinesAndNothingWhenUnchanged)
{
    const FamilyCase &c = GetParam();
    ImageHost cam(c.sets);
    ASSERT_TRUE(cam.host.started()) << cam.host.error();
    ASSERT_TRUE(cam.daemons.listening());
    cam.daemons.received();  // what start-up sent, if anything

    EXPECT_EQ(cam.update(c.query), "OK\r\n");
    EXPECT_EQ(cam.daemons.received(), c.received);
    for (const auto &[key, value] : c.stored)
        EXPECT_EQ(cam.stored(key), value) << key;

    EXPECT_EQ(cam.update(c.query), "OK\r\n");
    EXPECT_EQ(cam.daemons.received(), Sent{}) << "the same values again are no change";
}

INSTANTIATE_TEST_SUITE_P(Update, ImageFamilies, testing::ValuesIn(kFamilies), [](const auto &info) { return case_name(info.param.family); });

TEST(ImageHttp, ValuesOutsideTheirFormAreRefusedAndSendNothing)
{
    ImageHost cam({"Audio.A0.Enabled=yes"});
    ASSERT_TRUE(cam.host.started()) << cam.host.error();
    ASSERT_TRUE(cam.daemons.listening());
    const struct {
        const char *key, *value;  // the value as sent, URL-encoded
    } cases[] = {
        {"ImageSource.I0.Sensor.Brightness", "60%0ASENSOR:INIT:SET"},
        {"ImageSource.I0.Sensor.Hue", "30%0D"},
        {"ImageSource.I0.Sensor.Gain", "1:2"},
        {"ImageSource.I0.Sensor.Defog", "256"},
        {"ImageSource.I0.Sensor.CCMRG", "1.5"},
        {"ImageSource.I0.Sensor.RGain", "x"},
        {"ImageSource.I0.Sensor.Exposure", "sport"},
        {"ImageSource.I0.Sensor.WhiteBalance", "auto%0A"},
        {"ImageSource.I0.Sensor.De-Noise", "strong"},
        {"ImageSource.I0.IrisControl.Enabled", "open"},
        {"ImageSource.I0.Video.DetectedType", "secam"},
        {"Image.I0.Appearance.Rotation", "45"},
        {"Motor.Iris.HomeCount", "-1"},
        {"AudioSource.A0.AlarmLevel", "1;reboot"},
        {"EventDetection.AudioDetection", "on"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.key);
        std::string before = cam.stored(c.key);
        EXPECT_THAT(cam.update(std::string(c.key) + "=" + c.value),
                    testing::StartsWith("# Error: Error setting '" + std::string(c.key) + "' to '"));
        EXPECT_EQ(cam.daemons.received(), Sent{});
        EXPECT_EQ(cam.stored(c.key), before);
    }
}

TEST(ImageHttp, DeNoiseOnOlderFirmwareWritesTheDriversFiles)
{
    ImageHost cam({"Properties.Firmware.SoftwareVersion=5.3.2"});
    ASSERT_TRUE(cam.host.started()) << cam.host.error();
    for (const char *dev : {"fcap_dev0", "fcap_dev1"}) {
        std::string dir = cam.host.root().path(std::string("/proc/fcap/") + dev);
        std::filesystem::create_directories(dir);
        std::ofstream(dir + "/denoise") << "old";
    }
    EXPECT_EQ(cam.update("ImageSource.I0.Sensor.De-Noise=standard"), "OK\r\n");
    for (const char *dev : {"fcap_dev0", "fcap_dev1"}) {
        std::ifstream in(cam.host.root().path(std::string("/proc/fcap/") + dev + "/denoise"));
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_EQ(text, "1 0x000") << dev;
    }
    EXPECT_EQ(cam.daemons.received(), Sent{});
}

class ImageHttpThreads : public testing::Test {};

TEST_F(ImageHttpThreads, WdrModeChangeAnswersRebootingAndRebootsOnceFiveSecondsLater)
{
    ImageHost cam({});
    ASSERT_TRUE(cam.host.started()) << cam.host.error();
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(cam.update("ImageSource.I0.Sensor.WdrMode=dol%20wdr"), "REBOOTING\r\n");
    EXPECT_EQ(cam.update("ImageSource.I0.Sensor.WdrMode=off"), "REBOOTING\r\n");
    EXPECT_EQ(cam.stored("ImageSource.I0.Sensor.WdrMode"), "off");
    std::string reboots_log = cam.host.root().path("/.sim/reboots.log");
    auto rebooted = [&] {
        std::ifstream in(reboots_log);
        return in && in.peek() != std::ifstream::traits_type::eof();
    };
    wait_until(rebooted, std::chrono::seconds(20));
    ASSERT_TRUE(rebooted());
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    EXPECT_EQ(cam.host.stop(), 0);
    std::ifstream in(reboots_log);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text, "reboot\n");
}

}  // namespace
