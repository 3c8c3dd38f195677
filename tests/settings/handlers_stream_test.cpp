// The stream, audio and recording change handlers on a simulated camera, with the daemons'
// pipes and the streaming daemon's socket played by readers of the test.
#include "settings/stand_ins.h"
#include "tests/streams/held_upload.h"
#include "platform/profile_library.h"
#include "settings/stream_handoff.h"
#include "tests/settings/handler_fixture.h"

#include <sys/socket.h>
#include <sys/un.h>

#include <cstring>
#include <optional>

namespace {

using camcgi::settings_stand_in_calls;
using camcgi::settings_stand_in_clear;

using Lines = std::vector<std::string>;
using Settings = std::map<std::string, std::string>;

Settings with(Settings base, const Settings &more)
{
    for (const auto &[k, v] : more)
        base[k] = v;
    return base;
}

const std::vector<TagCase> kMixerCases = {
    {"microphone gain 0 on firmware 4", {{"Properties.Firmware.SoftwareVersion", "4.A.1"}, {"AudioSource.A0.InputGain", "0"}},
     {"[AUDIO_INPUT_CHANGE]"}, {"mixer2 -X 20 -r mic&"}},
    {"a gain outside the table on firmware 4", {{"Properties.Firmware.SoftwareVersion", "4.A.1"}, {"AudioSource.A0.InputGain", "10"}},
     {"[AUDIO_INPUT_CHANGE]"}, {}},
    {"microphone on firmware 5", {{"Properties.Firmware.SoftwareVersion", "5.C.1"}, {"AudioSource.A0.InputGain", "-20"}},
     {"[AUDIO_INPUT_CHANGE]"}, {"mixer2 -X -20 -r mic&"}},
    {"microphone on firmware 6", {{"Properties.Firmware.SoftwareVersion", "6.T.2"}, {"AudioSource.A0.InputGain", "-20"}},
     {"[AUDIO_INPUT_CHANGE]"}, {"mixer2 -g -20 -r mic&"}},
    {"line input on MPEG4 hardware",
     {{"AudioSource.A0.InputType", "line"}, {"AudioSource.A0.InputGain", "30"}, {"Properties.Hardware.Version", "MPEG4"}},
     {"[AUDIO_INPUT_CHANGE]"}, {"mixer2 -g 100 -r line&"}},
    {"line input", {{"AudioSource.A0.InputType", "LINE"}, {"AudioSource.A0.InputGain", "30"}}, {"[AUDIO_INPUT_CHANGE]"},
     {"mixer2 -g 30 -r line&"}},
    {"another input type", {{"AudioSource.A0.InputType", "usb"}}, {"[AUDIO_INPUT_CHANGE]"}, {}},
    {"level control, each value one word",
     {{"AudioSource.A0.OutputGain", "-10"}, {"AudioSource.A0.InputGain", "20"}, {"Audio.A0.ALC", "yes"},
      {"Audio.A0.ALCAttackLevel", "1"}, {"Audio.A0.ALCRecoverLevel", "2"}, {"Audio.A0.ALCAttackSpeed", "3"},
      {"Audio.A0.ALCRecoverSpeed", "4"}, {"Audio.A0.ALCAttackMode", "fast; reboot"}, {"Audio.A0.ALCCrossTmo", "6"},
      {"Audio.A0.ALCAttackStep", "7"}, {"Audio.A0.ALCRecoverStep", "8"}, {"Audio.A0.ALCRecoverLimit", "9"}},
     {"[MIXALC_CHANGE]"},
     {"mixer2 -i 1 -v '-10' -g '20' -A 1 -K '1' -k '2' -S '3' -s '4' -m 'fast; reboot' -C '6' -E '7' -e '8' -T '9'"}},
    {"level control off", {}, {"[MIXALC_CHANGE]"},
     {"mixer2 -i 1 -v '0' -g '0' -A 0 -K '0' -k '0' -S '0' -s '0' -m '0' -C '0' -E '0' -e '0' -T '0'"}},
    {"streaming restart on another platform", {{"Properties.Firmware.SoftwareVersion", "6.T.2"}},
     {"[STREAMING_RESTART]", "[CHANGE_CODEC]"}, {}},
};

TEST_F(ChangeHandlers, MixerAndStreamingTagsRunTheirCommandsAndNothingElse)
{
    expect_tag_cases(kMixerCases);
}

TEST_F(ChangeHandlers, MicrophoneGainTableOfOldFirmware)
{
    const std::pair<const char *, const char *> gains[] = {{"-60", "0"}, {"-40", "6"}, {"-20", "12"}, {"0", "20"},
                                                           {"30", "30"}, {"-30", nullptr}, {"20", nullptr}};
    for (const auto &[gain, mixer] : gains) {
        SCOPED_TRACE(gain);
        next_case({{"Properties.Firmware.SoftwareVersion", "3.B.1"}, {"AudioSource.A0.InputGain", gain}});
        open_pipe("/tmp/stream");
        run_tags({"[AUDIO_INPUT_CHANGE]"});
        EXPECT_EQ(sim_recorded_commands(), mixer ? Lines{std::string("mixer2 -X ") + mixer + " -r mic&"} : Lines{});
        EXPECT_EQ(pipe_text("/tmp/stream"), "reconfig\n") << "the daemon hears of it whatever the gain";
    }
}

// The daemons these handlers talk to, each a reader of its pipe.
class StreamHandlers : public ChangeHandlers {
protected:
    void start(const Settings &settings = {})
    {
        ChangeHandlers::start(settings);
        for (const char *pipe : {"/tmp/stream", "/tmp/wdt_fifo", "/tmp/gpio_ctrl", "/tmp/event", "/tmp/timelpasepipe",
                                 "/tmp/zelmspook", "/tmp/snapshot_rec"})
            open_pipe(pipe);
        settings_stand_in_clear();
        profile_mode_changes_clear();
    }
    void next(const Settings &settings)
    {
        empty_root();
        start(settings);
    }
    static std::string get(const std::string &key) { return nvram_safe_get("%s", key.c_str()); }
};

// Three profiles of a 6.T camera, the first the default stream, the third an mjpeg one.
const Settings kCamera = {
    {"Properties.Firmware.SoftwareVersion", "6.T.2.4.17"},
    {"Image.I0.Appearance.Format", "h264"},           {"Image.I0.Appearance.Resolution", "1920x1080"},
    {"Image.I0.RateControl.TargetBitrate", "4096"},  {"Image.I0.Appearance.Compression", "50"},
    {"Image.I0.RateControl.Mode", "cbr"},             {"Image.I0.Stream.FPS", "30"},
    {"Image.I0.MPEG.PCount", "30"},
    {"Image.I0.Appearance1.Enabled", "yes"},          {"Image.I0.Appearance1.Format", "h264"},
    {"Image.I0.Appearance1.Resolution", "1920x1080"}, {"Image.I0.Appearance1.Name", "main"},
    {"Image.I0.Appearance1.Compression", "50"},       {"Image.I0.RateControl1.TargetBitrate", "4096"},
    {"Image.I0.RateControl1.Mode", "cbr"},            {"Image.I0.Stream1.FPS", "30"},
    {"Image.I0.MPEG1.PCount", "30"},                  {"Image.I0.Appearance2.Enabled", "no"},
    {"Image.I0.Appearance2.Format", "h264"},          {"Image.I0.Appearance2.Resolution", "1280x720"},
    {"Image.I0.Appearance3.Enabled", "yes"},          {"Image.I0.Appearance3.Format", "mjpeg"},
    {"Image.I0.Appearance3.Resolution", "640x480"},   {"Image.I0.Appearance3.Name", "small"},
    {"Image.I0.Appearance3.Compression", "70"},       {"Image.I0.Stream3.FPS", "15"},
    {"Image.I0.MPEG3.PCount", "15"},                  {"Image.I0.RateControl3.TargetBitrate", "1024"},
    {"Network.RTP.StartPort", "5000"},                {"Network.RTP.EndPort", "5010"},
    {"Recorder.Type", "jpeg"},                        {"Recorder.ProfileNo", "1"},
};

TEST_F(StreamHandlers, SpookRestartRepairsTheSettingsThenTellsTheDaemonOnce)
{
    start(with(kCamera, {{"Image.I0.RateControl1.TargetBitrate", "500000"}}));
    run_tags({"[SPOOK_RESTART]", "[OSD_CHANGE]", "[RECORDER_CHANGE]"});
    EXPECT_EQ(pipe_text("/tmp/wdt_fifo"), "WDT_PAUSE_TIMEOUT\n");
    EXPECT_EQ(pipe_text("/tmp/stream"), "reconfig\n") << "one reconfiguration for every pending change";
    EXPECT_EQ(get("Network.RTP.EndPort"), "5039");
    EXPECT_EQ(get("Recorder.Type"), "avi");
    EXPECT_EQ(get("Recorder.R1.Type"), "avi");
    EXPECT_EQ(get("Image.I0.RateControl1.TargetBitrate"), "194304");
    EXPECT_EQ(get("StreamProfile.S0.Name"), "main");
    EXPECT_EQ(get("StreamProfile.S1.Description"), "mjpeg 640x480");
    EXPECT_EQ(get("StreamProfile.S1.Parameters"),
              "videocodec=mjpeg&resolution=640x480&compression=70&fps=15&videokeyframeinterval=15&videobitrate=1024");
    EXPECT_FALSE(nvram_get("StreamProfile.S2.Parameters")) << "two enabled profiles: the third key set is cleared";
    EXPECT_TRUE(sim_recorded_commands().empty());
    EXPECT_TRUE(settings_stand_in_calls().empty());

    next(with(kCamera, {{"Network.RTP.EndPort", "5040"}, {"Recorder.Type", "avi"}}));
    run_tags({"[SPOOK_RESTART]"});
    EXPECT_EQ(get("Network.RTP.EndPort"), "5040") << "forty ports are enough";
    EXPECT_EQ(get("Recorder.Type"), "avi");
}

TEST_F(StreamHandlers, APendingProfileModeChangeSendsNothingAndReboots)
{
    start(kCamera);
    run_tags({"[SPOOK_RESTART]", "[OSD_CHANGE]", "[MEGAMODE_CHANGE]"});
    EXPECT_EQ(pipe_text("/tmp/stream"), "");
    EXPECT_EQ(pipe_text("/tmp/wdt_fifo"), "");
    EXPECT_EQ(get("Network.RTP.EndPort"), "5010");
    EXPECT_EQ(get("Recorder.Type"), "jpeg");
    EXPECT_EQ(get("StreamProfile.S0.Name"), "") << "no stream-profile keys written";
    EXPECT_EQ(profile_mode_changes_recorded(), Lines{"g_S_ChangeProfileMode "});
    EXPECT_EQ(reboot_recorded(), Lines{"reboot"});
}

TEST_F(StreamHandlers, EnabledProfileOutsideTheModeSwitchesTheModeBeforeTheReboot)
{
    start(with(kCamera, {{"Properties.Image.ProfileMode", "2 MEGA"},
                         {"Properties.Image.SupportProfileMode", "2 MEGA,5 MEGA"},
                         {"Properties.Image.Resolution", "1920x1080,1280x720,640x480"},
                         {"Image.I0.Appearance2.Enabled", "yes"},
                         {"Image.I0.Appearance2.Resolution", "2592x1944"}}));
    testing::internal::CaptureStdout();
    run_tags({"[MEGAMODE_CHANGE]"});
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("handle_profilemode_change [MEGAMODE_CHANGE]\n"), std::string::npos) << out;
    EXPECT_EQ(get("Properties.Image.ProfileMode"), "5 MEGA");
    EXPECT_EQ(profile_mode_changes_recorded(), Lines{"g_S_ChangeProfileMode 5 MEGA"});
    EXPECT_EQ(reboot_recorded(), Lines{"reboot"});
}

TEST_F(StreamHandlers, SpookRestartRepairsByCapability)
{
    // Window-of-interest profiles record h264, except on the platforms whose encoder serves them otherwise.
    Settings roi = with(kCamera, {{"Properties.ROI.ROI", "yes"}, {"Image.I0.Appearance3.Type", "ROI"}});
    start(roi);
    run_tags({"[SPOOK_RESTART]"});
    EXPECT_EQ(get("Image.I0.Appearance3.Format"), "h264");
    next(with(roi, {{"Properties.Firmware.SoftwareVersion", "7.I.1.9"}}));
    run_tags({"[SPOOK_RESTART]"});
    EXPECT_EQ(get("Image.I0.Appearance3.Format"), "mjpeg");

    // Profiles that may carry a window keep their default picture where it cannot change.
    Settings fixed = with(kCamera, {{"Image.I0.Appearance3.SupportROI", "yes"}, {"Image.I0.Appearance3.Type", "Normal"},
                                    {"Image.I0.Appearance3.DefaultResolution", "800x600"},
                                    {"Image.I0.Appearance3.Position", "10x10"}});
    next(fixed);
    run_tags({"[SPOOK_RESTART]"});
    EXPECT_EQ(get("Image.I0.Appearance3.Resolution"), "800x600");
    EXPECT_EQ(get("Image.I0.Appearance3.Position"), "0x0");
    next(with(fixed, {{"Properties.Image.SupportResolutionChange", "yes"}}));
    run_tags({"[SPOOK_RESTART]"});
    EXPECT_EQ(get("Image.I0.Appearance3.Resolution"), "640x480");

    // A 6.S camera keeps its bit rates; a 6.X one checks its dewarp sizes.
    next(with(kCamera, {{"Properties.Firmware.SoftwareVersion", "6.S.1.0"}, {"Image.I0.RateControl1.TargetBitrate", "500000"}}));
    run_tags({"[SPOOK_RESTART]"});
    EXPECT_EQ(get("Image.I0.RateControl1.TargetBitrate"), "500000");
    next(with(kCamera, {{"Properties.Firmware.SoftwareVersion", "6.X.1.0"}, {"Properties.Image.ProfileMode", "5 MEGA"},
                        {"Fisheye.Position", "Ceiling"}, {"Image.I0.Appearance2.Fec", "1P"},
                        {"Image.I0.Appearance2.Resolution", "640x640"}}));
    run_tags({"[SPOOK_RESTART]"});
    EXPECT_EQ(get("Image.I0.Appearance2.Resolution"), "640x160");

    // Full duplex audio with a line out: the talk-back ends before the daemon restarts.
    next(with(kCamera, {{"Properties.Audio.Audio", "yes"}, {"Properties.Audio.LineOut", "yes"}, {"Audio.DuplexMode", "full"}}));
    HeldUpload upload;
    ASSERT_TRUE(upload.held());
    run_tags({"[SPOOK_RESTART]"});
    EXPECT_TRUE(upload.ends());
}

TEST_F(StreamHandlers, DefaultStreamFollowsTheChangedSide)
{
    // A profile changed: the default keys take the profile of the default codec and size.
    start(with(kCamera, {{"Image.I0.RateControl1.TargetBitrate", "3000"}}));
    run_tags({"[SPOOK_RESTART]", "[CHANGE_DEFAULT_VIDEO]"});
    EXPECT_EQ(get("Image.I0.RateControl.TargetBitrate"), "3000");

    // The default keys changed: their profile takes them, and nothing is pulled back.
    next(with(kCamera, {{"Image.I0.RateControl.TargetBitrate", "2500"}}));
    run_tags({"[SPOOK_RESTART]", "[CHANGE_DEFAULT_VIDEO]", "[DEFAULT_VIDEO_CHANGE]"});
    EXPECT_EQ(get("Image.I0.RateControl1.TargetBitrate"), "2500");
    EXPECT_EQ(get("Image.I0.RateControl.TargetBitrate"), "2500");
    EXPECT_EQ(get("Image.I0.Appearance.Name"), "main");
}

TEST_F(StreamHandlers, OverlayFileForTheEncoder)
{
    const Settings overlay = {{"Properties.Firmware.SoftwareVersion", "6.S.1.0"},
                              {"Image.I0.Overlay.TextEnabled", "yes"},
                              {"Image.I0.Overlay.TextString", "Gate 3"},
                              {"Image.I0.Overlay.Enabled", "yes"},
                              {"Image.I0.Text.Transparent", "yes"},
                              {"Image.I0.Text.BGColor", "0x00FF0000"},
                              {"Image.I0.Text.Color", "abc"},
                              {"Image.I0.Text.Size", "16x24"},
                              {"Image.I0.Text.ClockEnabled", "yes"},
                              {"Image.UserDefStringEnabled", "yes"},
                              {"Image.I0.Text.BackupString", "mine"}};
    const char kFile[] = "x=0\ny=24\ntransparent=yes\nbgcolor=0xFF0000\nprofile=all\ntext=Gate 3\nfgcolor=0x\n";
    start(overlay);
    run_tags({"[OSD_CHANGE]"});
    EXPECT_EQ(read_file("/mnt/mtd/overlay0").value_or("(none)"), kFile);
    EXPECT_EQ(read_file("/tmp/venc_info/overlay0").value_or("(none)"), kFile);
    EXPECT_EQ(pipe_text("/tmp/stream"), "reconfig_dynamic_overlay\nreconfig_osd\n");
    EXPECT_EQ(get("Image.I0.Overlay.OverlayNo"), "1");
    EXPECT_EQ(get("Image.I0.Text.String"), "mine");
    EXPECT_TRUE(sim_recorded_commands().empty()) << "the copy and the lines are no shell commands";

    // Without the clock or the date the text starts at the top.
    next(with(overlay, {{"Image.I0.Text.ClockEnabled", "no"}, {"Properties.Firmware.SoftwareVersion", "7.I.1.9"}}));
    run_tags({"[OSD_CHANGE]", "[SPOOK_RESTART]"});
    EXPECT_EQ(read_file("/mnt/mtd/overlay0").value_or("").substr(0, 8), "x=0\ny=0\n");
    EXPECT_EQ(pipe_text("/tmp/stream"), "reconfig\nreconfig_dynamic_overlay\n") << "no reconfig_osd under a restart";

    // Text off: both files go, and the encoder hears of it only when it had one.
    next(with(overlay, {{"Image.I0.Overlay.TextEnabled", "no"}, {"Image.I0.Overlay.Enabled", "no"}}));
    put_file("/mnt/mtd/overlay0", kFile);
    put_file("/tmp/venc_info/overlay0", kFile);
    run_tags({"[OSD_CHANGE]"});
    EXPECT_FALSE(file_exists("/mnt/mtd/overlay0"));
    EXPECT_FALSE(file_exists("/tmp/venc_info/overlay0"));
    EXPECT_EQ(pipe_text("/tmp/stream"), "reconfig_dynamic_overlay\nreconfig_osd\n");
    EXPECT_EQ(get("Image.I0.Overlay.OverlayNo"), "0");
    run_tags({"[OSD_CHANGE]"});
    EXPECT_EQ(pipe_text("/tmp/stream"), "reconfig_osd\n");

    // Other platforms have no overlay file.
    next(with(overlay, {{"Properties.Firmware.SoftwareVersion", "6.T.2.4"}}));
    run_tags({"[OSD_CHANGE]"});
    EXPECT_FALSE(file_exists("/mnt/mtd/overlay0"));
    EXPECT_EQ(pipe_text("/tmp/stream"), "reconfig_osd\n");
}

TEST_F(StreamHandlers, RecorderSettingsByBrand)
{
    const Settings recorder = {{"Properties.Firmware.SoftwareVersion", "6.T.2.4"}, {"Recorder.Type", "jpeg"},
                               {"Recorder.ProfileNo", "2"},            {"Image.I0.Appearance2.Format", "h264"},
                               {"Recorder.BestEffortDuration", "20"},  {"Recorder.PreTriggerSize", "5"},
                               {"Recorder.PostTriggerSize", "1"},      {"Recorder.Prefix", "cam"},
                               {"Recorder.MaxFileSize", "2048"}};
    start(recorder);
    run_tags({"[RECORDER_CHANGE]"});
    EXPECT_EQ(get("Recorder.PostTriggerSize"), "15");
    EXPECT_EQ(get("Recorder.Type"), "avi");
    EXPECT_EQ(get("Recorder.R1.Type"), "avi");
    EXPECT_EQ(get("Recorder.R1.PostTriggerSize"), "15");
    EXPECT_EQ(get("Recorder.R1.Prefix"), "cam");
    EXPECT_EQ(get("Recorder.R1.MaxFileSize"), "2048");
    EXPECT_EQ(get("Recorder.R1.ProfileNo"), "2");
    EXPECT_EQ(get("Recorder.R1.RecordPath"), "/tmp");
    EXPECT_EQ(pipe_text("/tmp/stream"), "reconfig\n");

    next(with(recorder, {{"Brand.Brand", "Brask"}, {"Recorder.PreTriggerSize", "30"}}));
    run_tags({"[RECORDER_CHANGE]"});
    EXPECT_EQ(get("Recorder.PostTriggerSize"), "1") << "a negative length is not stored";
    EXPECT_EQ(pipe_text("/tmp/snapshot_rec"), "restart\n");
    EXPECT_EQ(get("Recorder.R1.Prefix"), "") << "the Brask recorder reads its own keys";
    EXPECT_EQ(pipe_text("/tmp/stream"), "reconfig\n");

    next(with(recorder, {{"Brand.Brand", "Zelm"}}));
    run_tags({"[RECORDER_CHANGE]"});
    EXPECT_EQ(pipe_text("/tmp/event"), "recordReset\n");
    EXPECT_EQ(pipe_text("/tmp/stream"), "");
    EXPECT_EQ(get("Recorder.Type"), "jpeg");

    next(with(recorder, {{"Properties.Firmware.SoftwareVersion", "5.C.1"}}));
    run_tags({"[RECORDER_CHANGE]"});
    EXPECT_EQ(get("Recorder.Type"), "jpeg") << "older firmware records jpeg from any profile";
}

TEST_F(StreamHandlers, OneLineTagsReachTheirDaemons)
{
    struct Case {
        const char *tag;
        Settings settings;
        const char *pipe, *line;
    } cases[] = {
        {"[TIMELAPSE_RESTART]", {}, "/tmp/timelpasepipe", "changed"},
        {"[ZELMSPOOK_RESTART]", {}, "/tmp/zelmspook", "profilechange\n"},
        {"[EVENT_RESTART]", {}, "/tmp/event", "eventReset\n"},
        {"[CRECORD_PARAM_CHANGE]", {}, "/tmp/event", "ContinuousRecord\n"},
        {"[AUDIO_OUTPUT_CHANGE]", {{"Properties.Audio.SpeakerOut", "yes"}, {"Audio.A0.SpeakerOut", "off"}}, "/tmp/gpio_ctrl",
         "SpeakerCtrl Disabled\n"},
        {"[AUDIO_OUTPUT_CHANGE]", {{"Properties.Audio.SpeakerOut", "yes"}, {"Audio.A0.SpeakerOut", "on"}}, "/tmp/gpio_ctrl",
         "SpeakerCtrl Enabled\n"},
        {"[AUDIO_OUTPUT_CHANGE]", {{"Audio.A0.SpeakerOut", "on"}}, "/tmp/gpio_ctrl", ""},
    };
    start();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.tag);
        next(c.settings);
        run_tags({c.tag});
        EXPECT_EQ(pipe_text(c.pipe), c.line);
        EXPECT_TRUE(sim_recorded_commands().empty());
    }

    next({{"Properties.Firmware.SoftwareVersion", "6.B.1.0"}});
    run_tags({"[STREAMING_RESTART]"});
    EXPECT_TRUE(reboot_recorded().empty());
    run_tags({"[CHANGE_CODEC]"});  // queued beside the streaming restart still pending
    EXPECT_EQ(reboot_recorded(), Lines{"reboot"}) << "a codec change reboots a 6.B camera";
}

// Plays the streaming daemon's socket and takes one message with its descriptor.
struct AvhsDaemon {
    explicit AvhsDaemon(const std::string &path)
    {
        fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s", path.c_str());
        listening = fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) == 0 && ::listen(fd, 4) == 0;
    }
    ~AvhsDaemon()
    {
        if (fd >= 0)
            ::close(fd);
    }
    // The message and whether a descriptor came with it; the connection is already queued.
    std::optional<std::pair<AvhsHandoffMsg, bool>> take()
    {
        int c = ::accept4(fd, nullptr, nullptr, SOCK_NONBLOCK);
        if (c < 0)
            return std::nullopt;
        AvhsHandoffMsg msg{};
        iovec iov = {&msg, sizeof msg};
        alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
        msghdr hdr{};
        hdr.msg_iov = &iov;
        hdr.msg_iovlen = 1;
        hdr.msg_control = control;
        hdr.msg_controllen = sizeof control;
        ssize_t n = ::recvmsg(c, &hdr, 0);
        ::close(c);
        if (n != static_cast<ssize_t>(sizeof msg))
            return std::nullopt;
        cmsghdr *cm = CMSG_FIRSTHDR(&hdr);
        bool passed = cm && cm->cmsg_type == SCM_RIGHTS;
        if (passed) {
            int received;
            std::memcpy(&received, CMSG_DATA(cm), sizeof received);
            ::close(received);
        }
        return std::make_pair(msg, passed);
    }
    int fd = -1;
    bool listening = false;
};

TEST_F(StreamHandlers, StillImageChangeStopsTheProducersThenTellsTheDaemon)
{
    start();
    AvhsDaemon daemon(root.path("/tmp/avhs_domain.sock"));
    ASSERT_TRUE(daemon.listening);
    run_tags({"[STILL_IMAGE_CHANGE]"});
    auto got = daemon.take();
    ASSERT_TRUE(got);
    EXPECT_EQ(got->first.reserved, 0);
    EXPECT_EQ(got->first.profile, 0);
    EXPECT_EQ(got->first.kind, 1);
    EXPECT_EQ(got->first.type, 0);
    EXPECT_TRUE(got->second) << "one descriptor passed with it";
    EXPECT_FALSE(daemon.take()) << "one message";

    next({});
    run_tags({"[STILL_IMAGE_CHANGE]"});
    EXPECT_FALSE(daemon.take()) << "a second change sends its own message only";
}

TEST_F(ChangeHandlers, StorageLimitsFollowTheLargestRecordingOnEachStorage)
{
    const Settings mounts = {{"Storage.S0.MountDir", "/mnt/sd"}, {"Storage.S1.MountDir", "/mnt/share/"},
                             {"Properties.DynamicParam.MaxContinuousRecording", "3"}};
    auto recording = [](int c, const char *path, const char *free_space, const char *cycling) {
        std::string g = "ContinuousRecording.C" + std::to_string(c) + ".";
        return Settings{{g + "Enabled", "yes"}, {g + "RecordPath", path}, {g + "MaxFreeSpace", free_space},
                        {g + "MaxCyclingSpace", cycling}};
    };
    auto merged = [&](std::initializer_list<Settings> parts) {
        Settings out = mounts;
        for (const Settings &p : parts)
            out = with(out, p);
        return out;
    };
    struct Case {
        const char *name;
        Settings settings;
        const char *sd_free, *sd_cycling, *share_free, *share_cycling;
    } cases[] = {
        {"no recording", mounts, "1000", "1000", "1000", "1000"},
        {"one on each", merged({recording(1, "/mnt/sd/rec", "200", "300"), recording(2, "/mnt/share/cam", "50", "60")}),
         "200", "300", "50", "60"},
        {"only the share", merged({recording(2, "/mnt/share", "70", "80")}), "1000", "1000", "70", "80"},
        {"the largest of two", merged({recording(1, "/mnt/sd/a", "200", "10"), recording(3, "/mnt/sd/b", "20", "300")}),
         "200", "300", "1000", "1000"},
        {"a recording switched off", merged({recording(1, "/mnt/sd/a", "200", "300"), {{"ContinuousRecording.C1.Enabled", "no"}}}),
         "1000", "1000", "1000", "1000"},
        {"a name that only begins like the mount", merged({recording(1, "/mnt/sdx/a", "200", "300")}), "1000", "1000",
         "1000", "1000"},
        {"an empty mount directory holds nothing",
         merged({recording(1, "/mnt/sd/a", "200", "300"), {{"Storage.S0.MountDir", ""}, {"Storage.S1.MountDir", ""}}}),
         "1000", "1000", "1000", "1000"},
        {"without a maximum only the first recording",
         merged({recording(1, "/mnt/sd/a", "5", "6"), recording(2, "/mnt/sd/b", "200", "300"),
                 {{"Properties.DynamicParam.MaxContinuousRecording", ""}}}),
         "5", "6", "1000", "1000"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        next_case(c.settings);
        run_tags({"[CRECORD_SIZE_CHANGE]"});
        EXPECT_EQ(get("Storage.S0.RecordMaxFreeSpace"), c.sd_free);
        EXPECT_EQ(get("Storage.S0.RecordMaxCyclingSpace"), c.sd_cycling);
        EXPECT_EQ(get("Storage.S1.RecordMaxFreeSpace"), c.share_free);
        EXPECT_EQ(get("Storage.S1.RecordMaxCyclingSpace"), c.share_cycling);
    }

    next_case(merged({recording(1, "/mnt/sd/a", "200", "300"), {{"Brand.Brand", "Brask"}, {"Storage.S0.RecordMaxFreeSpace", "7"}}}));
    run_tags({"[CRECORD_SIZE_CHANGE]"});
    EXPECT_EQ(get("Storage.S0.RecordMaxFreeSpace"), "7") << "Brask cameras keep their limits";
}

}  // namespace
