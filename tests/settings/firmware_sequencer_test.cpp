// The upgrade sequencer's branches on a fake clock: for each camera (platform, version, brand,
// capabilities) the exact commands, video daemon commands, waits and reboots of each step.
#include "host/simulated_storage.h"
#include "platform/firmware.h"
#include "platform/storage_media.h"
#include "settings/firmware_sequencer.h"
#include "settings/stand_ins.h"
#include "tests/settings/handler_fixture.h"

#include <initializer_list>
#include <sys/stat.h>

using namespace camcgi;

namespace {

using Lines = std::vector<std::string>;
using Settings = std::map<std::string, std::string>;

Lines cat(std::initializer_list<Lines> parts)
{
    Lines all;
    for (const Lines &p : parts)
        all.insert(all.end(), p.begin(), p.end());
    return all;
}

Lines video(std::initializer_list<int> codes)
{
    Lines calls;
    for (int c : codes)
        calls.push_back("g_F_n_SendMessageCommand " + std::to_string(c));
    return calls;
}

Settings cat_settings(Settings a, const Settings &b)
{
    a.insert(b.begin(), b.end());
    return a;
}

Settings camera(const char *version, Settings more = {})
{
    more["Properties.Firmware.SoftwareVersion"] = version;
    return more;
}

const Lines kFirst = {"killall chk_ap&", "killall chk_google_drive&"};
const Lines kEncoders = {"killall spook&", "killall venc&", "killall aenc&"};
const Lines kLast = {"killall attiny167&", "killall af&", "killall pifocd&", "killall network&", "killall upnpc&"};

// What one step did, as the simulated camera recorded it.
struct Trace {
    Lines commands, messages, reboots;
    int64_t waited_ms;
};

struct StepCase {
    const char *name;
    Settings settings;
    Lines commands, messages;
    int64_t waited_ms;
    Lines reboots = {};
    int recorder_stopped = 0;  // the start's flag; the flag handed to the receive-failure step
};

class Sequencer : public ChangeHandlers {
protected:
    void begin(const Settings &settings)
    {
        next_case(settings);
        firmware_clear_recorded();
        storage_clear_recorded();
        settings_stand_in_clear();
        t0_ = monotonic_ms();
    }
    Trace trace() { return {sim_recorded_commands(), message_recorded_calls(), reboot_recorded(), monotonic_ms() - t0_}; }
    void expect(const StepCase &c, const Trace &t)
    {
        EXPECT_EQ(t.commands, c.commands);
        EXPECT_EQ(t.messages, c.messages);
        EXPECT_EQ(t.waited_ms, c.waited_ms);
        EXPECT_EQ(t.reboots, c.reboots);
    }

private:
    int64_t t0_ = 0;
};

TEST_F(Sequencer, StartQuietsEachCameraByItsPlatformVersionBrandAndCapabilities)
{
    const Settings kDetectors = {{"Properties.Motion.Motion", "yes"}, {"Properties.Tampering.CameraTampering", "yes"},
                                 {"Properties.Audio.Detection", "yes"}, {"Properties.TemperatureSensor.TemperatureSensor", "yes"},
                                 {"Network.Tunnel.Enabled", "yes"}};
    const std::vector<StepCase> cases = {
        {"6.T, no capabilities", camera("6.T.2.4.17"),
         cat({kFirst, {"killall chk_sdstorage&"}, kEncoders, {"killall rec&"}, kLast}), video({14}), 10000},
        {"6.S Brask with every detector", camera("6.S.1.0", cat_settings(kDetectors, {{"Brand.Brand", "Brask"}})),
         cat({kFirst,
              {"killall adetector&", "killall tempdetector&", "killall p2p_watch&", "killall p2p_command&",
               "killall chk_sdstorage_brask&", "killall chk_smbstorage_brask&", "killall chk_sdstorage&"},
              kEncoders, {"killall rec&"}, kLast}),
         video({14, 21, 23, 12, 8, 1}), 10000},
        {"6.K Zelm: no storage watcher, no rec, the encoder's memory freed", camera("6.K.3", {{"Brand.Brand", "zelm"}}),
         cat({kFirst, kEncoders, {"ipcrm -M 0x400", "ipcrm -M 0x401"}, kLast}), video({14}), 10000},
        {"6.V Vund with a Qelt motor: the position kept as preset 1",
         camera("6.V.2", {{"Brand.Brand", "Vund"}, {"PTZ.SerDrivers.Ser0Driver", "Qelt"}}),
         cat({{"killall chk_ap&", "killall chk_nfr_vund&", "killall chk_google_drive&", "killall chk_sdstorage&"}, kEncoders,
              {"killall rec&", "killall -9 autoscene&"}, kLast}),
         cat({{"g_F_n_CameraSendMsg 0 14 1 0 0 0 0 0"}, video({14})}), 2000 + 10000},
        {"6.U: the scene daemon too", camera("6.U.1"),
         cat({kFirst, {"killall chk_sdstorage&"}, kEncoders, {"killall rec&", "killall -9 autoscene&"}, kLast}), video({14}),
         10000},
        {"8.M: no wait at the end", camera("8.M.1"), cat({kFirst, {"killall chk_sdstorage&"}, kEncoders, {"killall rec&"}, kLast}),
         video({14}), 0},
        {"major version 5 stops nothing after the storage", camera("5.2.1", kDetectors), kFirst, {}, 0},
        {"major version 4 likewise", camera("4.0.1"), kFirst, {}, 0},
        {"major version 3: only spook and AVControl", camera("3.9.9", kDetectors),
         cat({kFirst, {"killall spook&", "killall AVControl&"}}), {}, 0},
        {"continuous recorder running on a Brask camera",
         camera("6.T.2", {{"Brand.Brand", "Brask"}, {"Properties.ContinuousRecording.ContinuousRecording", "yes"},
                          {"ContinuousRecording.Enabled", "yes"}}),
         cat({kFirst, {"killall chk_continuousrecord_brask&", "killall chk_sdstorage_brask&", "killall chk_smbstorage_brask&",
                       "killall chk_sdstorage&"},
              kEncoders, {"killall rec&"}, kLast}),
         video({14}), 5000 + 10000, {}, 1},
        {"continuous recorder of another brand", camera("6.T.2", {{"Properties.ContinuousRecording.ContinuousRecording", "yes"},
                                                                  {"ContinuousRecording.Enabled", "yes"}}),
         cat({kFirst, {"killall chk_continuousrecord&", "killall chk_sdstorage&"}, kEncoders, {"killall rec&"}, kLast}),
         video({14}), 5000 + 10000, {}, 1},
        {"recorder feature off, plug-and-play recorder instead",
         camera("6.T.2", {{"Properties.ContinuousRecording.ContinuousRecording", "yes"}, {"Properties.Image.SupportPnP", "yes"}}),
         cat({kFirst, {"killall chk_continuousrecord_pnp&", "killall chk_sdstorage&"}, kEncoders,
              {"killall rec&", "sh /scripts/runFast.sh stop&"}, kLast}),
         video({14}), 1000 + 10000},
        {"Vund with the recorder feature tells the event daemon",
         camera("5.1", {{"Brand.Brand", "VUND"}, {"Properties.ContinuousRecording.ContinuousRecording", "yes"}}),
         {"killall chk_ap&", "killall chk_nfr_vund&", "killall chk_google_drive&"}, {"g_F_n_SendEventMsg 6 FirmwareUpgrade"}, 0},
    };
    for (const StepCase &c : cases) {
        SCOPED_TRACE(c.name);
        begin(c.settings);
        int stopped = -1;
        g_S_HandleFirmwareUpgradeInStart(&stopped);
        expect(c, trace());
        EXPECT_EQ(stopped, c.recorder_stopped);
        EXPECT_EQ(storage_recorded_calls(), Lines{"g_F_n_OpeReleaseStorage"});
        EXPECT_TRUE(file_exists(kFirmwareUpgradeMarker));
    }
}

TEST_F(Sequencer, StartWritesItsLinesMarkerAndStateAndDoesItsFileEffectsNatively)
{
    begin(camera("6.T.2", {{"Brand.Brand", "Brask"}, {"Brask.TranFile.Status", "0"}, {"Brask.Firmware.From", "cloud"},
                           {"Properties.ContinuousRecording.ContinuousRecording", "yes"}, {"Properties.Image.SupportPnP", "yes"}}));
    for (const char *pipe : {"/tmp/gpio_ctrl", "/tmp/wdt_fifo", "/tmp/message", "/tmp/event", "/tmp/stream"})
        open_pipe(pipe);
    put_file("/proc/sys/vm/drop_caches", "0\n");
    put_file("/pnprecord/a.mp4", "x");
    put_file("/pnprecord/b.idx", "x");
    put_file("/tmp/venc_info/ContinuousRecording1", "x");
    put_file("/tmp/venc_info/pid", "42");
    put_file("/tmp/www/index.asp", "page");
    int stopped = -1;
    g_S_HandleFirmwareUpgradeInStart(&stopped);
    EXPECT_EQ(pipe_text("/tmp/gpio_ctrl"), "WDT_PAUSE\n");
    EXPECT_EQ(pipe_text("/tmp/wdt_fifo"), "WDT_PAUSE\n");
    EXPECT_EQ(pipe_text("/tmp/message"), "INFO:Firmware Upgrade!\n");
    EXPECT_EQ(pipe_text("/tmp/event"), "Pause\n");
    EXPECT_EQ(pipe_text("/tmp/stream"), "reconfig_rec\n");
    EXPECT_EQ(read_file(kFirmwareUpgradeMarker).value_or("<none>"), "");
    EXPECT_EQ(read_file("/proc/sys/vm/drop_caches").value_or(""), "1\n");
    EXPECT_FALSE(file_exists("/pnprecord/a.mp4"));
    EXPECT_FALSE(file_exists("/pnprecord/b.idx"));
    EXPECT_TRUE(file_exists("/pnprecord"));
    EXPECT_FALSE(file_exists("/tmp/venc_info/ContinuousRecording1"));
    EXPECT_FALSE(file_exists("/tmp/venc_info/pid"));
    EXPECT_FALSE(file_exists("/tmp/www"));
    EXPECT_EQ(get("Brask.TranFile.Status"), "2");
    EXPECT_EQ(get("Brask.Firmware.Size"), "0");
    EXPECT_EQ(get("Brask.Firmware.UpdateTime"), "");
    EXPECT_EQ(get("Brask.Firmware.From"), "");
    // No shell ran for what only files and pipes needed.
    for (const std::string &line : sim_recorded_commands())
        EXPECT_TRUE(line.find("echo") == std::string::npos && line.find("rm ") == std::string::npos) << line;
}

// The watchdog's last lines, then the reboot the simulated runner records as a command too.
const Lines kWatchdogReboot = {"killall TargetService&", "killall -9 watchdog&", "reboot"};

TEST_F(Sequencer, ReceiveFailureRebootsOrRecoversByCamera)
{
    const Lines recovered = {"chk_google_drive&", "chk_ap&"};
    const std::vector<StepCase> cases = {
        {"6.K reboots", camera("6.K.1"), kWatchdogReboot, {}, 10000 + 10000, {"reboot"}},
        {"6.V reboots", camera("6.V.1"), kWatchdogReboot, {}, 20000, {"reboot"}},
        {"squash root file system: restart at once", camera("6.K.1", {{"Properties.System.Rootfs", "squash"}}), {}, {}, 0,
         {"reboot(RB_AUTOBOOT)"}},
        {"6.T recovers", camera("6.T.1"), recovered, video({3, 13}), 1000},
        {"major version 5 resumes the stream instead of waiting", camera("5.4.1"), recovered, video({13}), 0},
        {"Vund restarts its recorder watcher", camera("6.T.1", {{"Brand.Brand", "vund"}}),
         {"chk_nfr_vund&", "chk_google_drive&", "chk_ap&"}, video({3, 13}), 1000},
        {"detectors resume", camera("6.S.1", {{"Properties.Tampering.CameraTampering", "yes"}, {"EventDetection.CameraTampering", "yes"},
                                              {"Properties.Motion.Motion", "yes"}, {"EventDetection.FaceDetection", "yes"},
                                              {"EventDetection.PemuriOD", "yes"}, {"Properties.TemperatureSensor.TemperatureSensor", "yes"}}),
         {"tempdetector&", "chk_google_drive&", "chk_ap&"}, video({3, 7, 11, 20, 22, 13}), 1000},
        {"tampering detector without its event stays off",
         camera("6.T.1", {{"Properties.Tampering.CameraTampering", "yes"}, {"EventDetection.CameraTampering", "no"}}), recovered,
         video({3, 13}), 1000},
        {"audio detector with its level and offset as words",
         camera("6.T.1", {{"Properties.Audio.Detection", "yes"}, {"Audio.A0.Enabled", "yes"}, {"EventDetection.AudioDetection", "yes"},
                          {"AudioSource.A0.AlarmLevel", "50"}, {"AudioSource.A0.AlarmOffset", "-10"}}),
         {"'adetector' '50' '-10' &", "chk_google_drive&", "chk_ap&"}, video({3, 0, 13}), 1000},
        {"audio detector without an offset",
         camera("6.T.1", {{"Properties.Audio.Detection", "yes"}, {"Audio.A0.Enabled", "yes"}, {"EventDetection.AudioDetection", "yes"},
                          {"AudioSource.A0.AlarmLevel", "50"}}),
         {"'adetector' '50' &", "chk_google_drive&", "chk_ap&"}, video({3, 0, 13}), 1000},
        {"audio detector not started for a level that is not a number, its video command still sent",
         camera("6.T.1", {{"Properties.Audio.Detection", "yes"}, {"Audio.A0.Enabled", "yes"}, {"EventDetection.AudioDetection", "yes"},
                          {"AudioSource.A0.AlarmLevel", "50; reboot"}}),
         recovered, video({3, 0, 13}), 1000},
        {"plug-and-play recorder", camera("6.T.1", {{"Properties.ContinuousRecording.ContinuousRecording", "yes"},
                                                    {"Properties.Image.SupportPnP", "yes"}}),
         {"chk_continuousrecord_pnp&", "chk_sdstorage&", "sh /scripts/runFast.sh start > /dev/null 2>&1 &", "chk_google_drive&",
          "chk_ap&"},
         video({3, 13}), 1000},
        {"Zelm starts its SD watcher", camera("6.T.1", {{"Brand.Brand", "Zelm"}, {"Properties.ContinuousRecording.ContinuousRecording", "yes"}}),
         {"chk_sdstorage&", "chk_google_drive&", "chk_ap&"}, video({3, 13}), 1000},
        {"the stopped recorder, switched off meanwhile, comes back without the plug-and-play steps",
         camera("6.T.1", {{"Brand.Brand", "Brask"}, {"Properties.ContinuousRecording.ContinuousRecording", "yes"},
                          {"ContinuousRecording.Enabled", "no"}, {"Properties.Image.SupportPnP", "yes"}}),
         {"chk_continuousrecord_brask&", "chk_sdstorage_brask&", "chk_smbstorage_brask&",
          "sh /scripts/runFast.sh start > /dev/null 2>&1 &", "chk_google_drive&", "chk_ap&"},
         video({3, 13}), 1000, {}, 1},
    };
    for (const StepCase &c : cases) {
        SCOPED_TRACE(c.name);
        begin(c.settings);
        put_file(kFirmwareUpgradeMarker, "");
        g_S_HanldeFirmwareUpgradeInFail(nullptr, nullptr, nullptr, c.recorder_stopped);
        expect(c, trace());
        bool rebooted = !c.reboots.empty();
        EXPECT_EQ(file_exists(kFirmwareUpgradeMarker), rebooted);  // a recovery ends the upgrade
        EXPECT_EQ(firmware_recorded_calls().empty(), rebooted || c.settings.at("Properties.Firmware.SoftwareVersion")[0] == '5');
    }
}

TEST_F(Sequencer, ReceiveRecoveryKeepsTheWatchdogPausedAndRemountsTheCard)
{
    begin(camera("6.T.1", {{"Properties.SD.SD", "yes"}, {"Brand.Brand", "Brask"}, {"Brask.TranFile.Status", "3"},
                           {"Properties.ContinuousRecording.ContinuousRecording", "yes"}, {"Properties.Image.SupportPnP", "yes"},
                           {"Storage.S0.DeviceNode", "/dev/mmcblk0"}, {"Storage.S0.MountDir", "/mnt/sd"},
                           {"Storage.S0.FileSystem", "ext3"}}));
    simulate_storage_media();
    sim_insert_sd_card(1 << 20);
    put_file("/proc/mounts", "/dev/mmcblk0p1 /mnt/sd ext3 rw 0 0\n");
    for (const char *pipe : {"/tmp/gpio_ctrl", "/tmp/event", "/tmp/rec_pipe"})
        open_pipe(pipe);
    g_S_HanldeFirmwareUpgradeInFail(nullptr, nullptr, nullptr, 0);
    EXPECT_EQ(pipe_text("/tmp/gpio_ctrl"), "");
    EXPECT_EQ(pipe_text("/tmp/event"), "Start\n");
    EXPECT_EQ(pipe_text("/tmp/rec_pipe"), "reconfig_rec\n");
    EXPECT_EQ(read_file("/tmp/venc_info/ContinuousRecording").value_or("<none>"), " ");
    struct stat st;
    ASSERT_EQ(::stat(root.path("/tmp/venc_info").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0755u);
    // The card is unmounted and mounted again.
    EXPECT_EQ(storage_recorded_calls(),
              (Lines{"g_S_StartCtrlSDLed", "g_F_n_OpeReleaseStorage", "g_S_StopCtrlSDLed", "g_S_StartCtrlSDLed",
                     "mount /dev/mmcblk0p1 /mnt/sd ext3 0xc0ed0000", "g_S_StopCtrlSDLed"}));
    EXPECT_EQ(read_file("/proc/mounts"), "/dev/mmcblk0p1 /mnt/sd ext3 rw 0 0\n");
    sim_clear_hooks();
    sim_set_media_hooks({});
    EXPECT_EQ(get("Brask.TranFile.Status"), "5");
}

TEST_F(Sequencer, BraskTransferStatusBecomesFailedOnlyFromRunning)
{
    for (const auto &[before, after] : std::vector<std::pair<std::string, std::string>>{{"2", "5"}, {"3", "5"}, {"4", "4"}, {"", ""}}) {
        SCOPED_TRACE(before);
        begin(camera("6.T.1", {{"Brand.Brand", "Brask"}, {"Brask.TranFile.Status", before}}));
        g_S_HanldeFirmwareUpgradeInFail(nullptr, nullptr, nullptr, 0);
        EXPECT_EQ(get("Brask.TranFile.Status"), after);
    }
}

TEST_F(Sequencer, AStoppedRecorderSwitchedOffMeanwhileIsSwitchedOnAgain)
{
    begin(camera("6.T.1", {{"Properties.ContinuousRecording.ContinuousRecording", "yes"}, {"ContinuousRecording.Enabled", "no"}}));
    g_S_HanldeFirmwareUpgradeInFail(nullptr, nullptr, nullptr, 1);
    EXPECT_EQ(get("ContinuousRecording.Enabled"), "yes");
    EXPECT_EQ(sim_recorded_commands(), (Lines{"chk_continuousrecord&", "chk_sdstorage&", "chk_google_drive&", "chk_ap&"}));
}

TEST_F(Sequencer, EndStepRebootsOnSuccessAndOnFailureByCamera)
{
    const Lines write_recovery_tail = {"chk_ap&"};
    struct EndCase {
        StepCase step;
        int result;
        const char *url;
    };
    const std::vector<EndCase> cases = {
        {{"success", camera("6.T.1"), kWatchdogReboot, {}, 10000, {"reboot"}}, 1000, "firmwareupgrade.cgi"},
        {{"success of a request without a url, Brask: a minute first", camera("6.T.1", {{"Brand.Brand", "Brask"}}), kWatchdogReboot,
          {}, 60000 + 10000, {"reboot"}},
         1000, nullptr},
        {{"success, squash: restart at once", camera("6.T.1", {{"Properties.System.Rootfs", "squash"}}), {}, {}, 0,
          {"reboot(RB_AUTOBOOT)"}},
         1000, "firmwareupgrade.cgi"},
        {{"write failure on 6.K reboots", camera("6.K.1"), kWatchdogReboot, {}, 10000, {"reboot"}}, 1010, "firmwareupgrade.cgi"},
        {{"checksum error on 6.V of a Brask request without a url", camera("6.V.1", {{"Brand.Brand", "Brask"}}), kWatchdogReboot, {},
          60000 + 10000, {"reboot"}},
         1011, nullptr},
        {{"write failure on 6.T recovers", camera("6.T.1"), {"attiny167&", "af&", "rec&", "chk_ap&"}, video({3, 13}), 1000}, 1010,
         "firmwareupgrade.cgi"},
        {{"another failure on 6.T recovers too", camera("6.T.1"), {"attiny167&", "af&", "rec&", "chk_ap&"}, video({3, 13}), 1000},
         1002, "firmwareupgrade.cgi"},
        {{"write failure with the recorder running: its watcher restarts after the plug-and-play script",
          camera("5.1", {{"Properties.ContinuousRecording.ContinuousRecording", "yes"}, {"ContinuousRecording.Enabled", "yes"},
                         {"Properties.Image.SupportPnP", "yes"}, {"Properties.Motion.Motion", "yes"}}),
          {"attiny167&", "af&", "rec&", "sh /scripts/runFast.sh start > /dev/null 2>&1 &", "chk_continuousrecord&", "chk_sdstorage&",
           "chk_ap&"},
          video({11, 13}), 0},
         1010, "firmwareupgrade.cgi"},
    };
    for (const EndCase &c : cases) {
        SCOPED_TRACE(c.step.name);
        begin(c.step.settings);
        put_file(kFirmwareUpgradeMarker, "");
        put_file("/mnt/mtd/log/messages", "old log");
        g_S_HanldeFirmwareUpgradeOut(nullptr, c.url, nullptr, c.result);
        expect(c.step, trace());
        bool squash = c.step.reboots == Lines{"reboot(RB_AUTOBOOT)"};
        EXPECT_EQ(file_exists("/mnt/mtd/log"), squash || c.step.reboots.empty());
        EXPECT_EQ(file_exists(kFirmwareUpgradeMarker), squash);
    }
}

TEST_F(Sequencer, BraskSuccessCommitsItsStateBeforeTheReboot)
{
    begin(camera("6.T.1", {{"Brand.Brand", "Brask"}, {"Brask.TranFile.Status", "2"}}));
    clock_advance_ms(3723000);  // the fake clock starts at 2023-11-14 22:13:20 UTC
    open_pipe("/tmp/gpio_ctrl");
    g_S_HanldeFirmwareUpgradeOut(nullptr, "firmwareupgrade.cgi", nullptr, 1000);
    EXPECT_EQ(get("Brask.TranFile.Status"), "4");
    EXPECT_EQ(get("Brask.Firmware.UpdateTime"), "2023/11/14 23:15:23");
    std::string stored = read_file("/mnt/mtd/settings.conf").value_or("");
    EXPECT_NE(stored.find("Brask.TranFile.Status=4"), std::string::npos);
    EXPECT_NE(stored.find("Brask.Firmware.UpdateTime=2023/11/14 23:15:23"), std::string::npos);
    EXPECT_EQ(pipe_text("/tmp/gpio_ctrl"), "WDT_REBOOT\n");
}

TEST_F(Sequencer, WriteFailureRecoveryResumesTheWatchdog)
{
    begin(camera("6.T.1"));
    open_pipe("/tmp/gpio_ctrl");
    g_S_HanldeFirmwareUpgradeOut(nullptr, nullptr, nullptr, 1011);
    EXPECT_EQ(pipe_text("/tmp/gpio_ctrl"), "WDT_START\n");
    EXPECT_TRUE(reboot_recorded().empty());
}

}  // namespace
