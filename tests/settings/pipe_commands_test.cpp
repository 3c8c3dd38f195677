#include "settings/pipe_commands.h"

#include "tests/settings/applier_fixture.h"

#include <fcntl.h>
#include <functional>
#include <map>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using namespace camcgi;

namespace {

// Plays the daemons: makes each pipe and holds its reading end open.
class PipeCommands : public SimulatedCamera {
protected:
    void SetUp() override
    {
        start();
        ASSERT_TRUE(make_dirs("/tmp/rtsp_clt"));
        ASSERT_TRUE(make_dirs("/tmp/onvif"));
    }
    void TearDown() override
    {
        for (auto &[path, fd] : readers_)
            ::close(fd);
        SimulatedCamera::TearDown();
    }
    void listen(const std::string &system_path)
    {
        ASSERT_EQ(::mkfifo(root.path(system_path).c_str(), 0600), 0) << system_path;
        // O_NONBLOCK: the open does not wait for a writer, and reads return what is there.
        int fd = ::open(root.path(system_path).c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        ASSERT_GE(fd, 0) << system_path;
        readers_[system_path] = fd;
    }
    std::string received(const std::string &system_path)
    {
        std::string out;
        char buf[4096];
        ssize_t n;
        while ((n = ::read(readers_.at(system_path), buf, sizeof buf)) > 0)
            out.append(buf, static_cast<size_t>(n));
        return out;
    }

    std::map<std::string, int> readers_;
};

struct PipeCase {
    const char *pipe;
    const char *line;
    std::function<int()> send;
};

TEST_F(PipeCommands, EveryLineReachesItsPipeExactly)
{
    const int onvif_profiles[] = {1, 3};
    const std::vector<PipeCase> cases = {
        {"/tmp/stream", "reconfig\n", [] { return send_stream_command(StreamPipeCommand::reconfig); }},
        {"/tmp/stream", "reconfig_osd\n", [] { return send_stream_command(StreamPipeCommand::reconfig_osd); }},
        {"/tmp/stream", "teardown_rtsp\n", [] { return send_stream_command(StreamPipeCommand::teardown_rtsp); }},
        {"/tmp/stream", "reconfig_rec\n", [] { return send_stream_command(StreamPipeCommand::reconfig_rec); }},
        {"/tmp/stream", "pause\n", [] { return send_stream_command(StreamPipeCommand::pause); }},
        {"/tmp/stream", "run\n", [] { return send_stream_command(StreamPipeCommand::run); }},
        {"/tmp/stream", "reconfig_eptz\n", [] { return send_stream_command(StreamPipeCommand::reconfig_eptz); }},
        {"/tmp/stream", "reconfig_dynamic_overlay\n",
         [] { return send_stream_command(StreamPipeCommand::reconfig_dynamic_overlay); }},
        {"/tmp/stream", "reconfig_prebuffer\n",
         [] { return send_stream_command(StreamPipeCommand::reconfig_prebuffer); }},
        {"/tmp/stream", "snapshot::2\n", [] { return send_stream_snapshot(2); }},
        {"/tmp/gpio_ctrl", "SpeakerCtrl Enabled\n", [] { return send_gpio_ctrl(GpioCtrlCommand::SpeakerCtrl, true); }},
        {"/tmp/gpio_ctrl", "AudioOut Disabled\n", [] { return send_gpio_ctrl(GpioCtrlCommand::AudioOut, false); }},
        {"/tmp/gpio_ctrl", "EthernetLED Enabled\n", [] { return send_gpio_ctrl(GpioCtrlCommand::EthernetLED, true); }},
        {"/tmp/gpio_ctrl", "WirelessLED Disabled\n",
         [] { return send_gpio_ctrl(GpioCtrlCommand::WirelessLED, false); }},
        {"/tmp/gpio_ctrl", "AES Enabled\n", [] { return send_gpio_ctrl(GpioCtrlCommand::AES, true); }},
        {"/tmp/gpio_ctrl", "FL Disabled\n", [] { return send_gpio_ctrl(GpioCtrlCommand::FL, false); }},
        {"/tmp/gpio_ctrl", "VideoOut Enabled\n", [] { return send_gpio_ctrl(GpioCtrlCommand::VideoOut, true); }},
        {"/tmp/gpio_ctrl", "Backlight Disabled\n", [] { return send_gpio_ctrl(GpioCtrlCommand::Backlight, false); }},
        {"/tmp/gpio_ctrl", "D-Brightness Enabled\n",
         [] { return send_gpio_ctrl(GpioCtrlCommand::D_Brightness, true); }},
        {"/tmp/gpio_ctrl", "Lowlux Disabled\n", [] { return send_gpio_ctrl(GpioCtrlCommand::Lowlux, false); }},
        {"/tmp/gpio_ctrl", "PhotoSensorMode Enabled\n",
         [] { return send_gpio_ctrl(GpioCtrlCommand::PhotoSensorMode, true); }},
        {"/tmp/gpio_ctrl", "reconfig\n", [] { return send_gpio_command(GpioPipeCommand::reconfig); }},
        {"/tmp/gpio_ctrl", "WDT_PAUSE\n", [] { return send_gpio_command(GpioPipeCommand::WDT_PAUSE); }},
        {"/tmp/gpio_ctrl", "WDT_REBOOT\n", [] { return send_gpio_command(GpioPipeCommand::WDT_REBOOT); }},
        {"/tmp/gpio_ctrl", "WDT_START\n", [] { return send_gpio_command(GpioPipeCommand::WDT_START); }},
        {"/tmp/gpio_ctrl", "DO Enabled\n", [] { return send_gpio_ctrl(GpioCtrlCommand::DO, true); }},
        {"/tmp/gpio_ctrl", "reconfig_IO\n", [] { return send_gpio_command(GpioPipeCommand::reconfig_IO); }},
        {"/tmp/wdt_fifo", "WDT_PAUSE_TIMEOUT\n", [] { return send_wdt_command(WdtFifoCommand::WDT_PAUSE_TIMEOUT); }},
        {"/tmp/wdt_fifo", "WDT_PAUSE\n", [] { return send_wdt_command(WdtFifoCommand::WDT_PAUSE); }},
        {"/tmp/event", "eventReset\n", [] { return send_event_message(EventPipeMessage::eventReset); }},
        {"/tmp/event", "recordReset\n", [] { return send_event_message(EventPipeMessage::recordReset); }},
        {"/tmp/event", "ContinuousRecord\n", [] { return send_event_message(EventPipeMessage::ContinuousRecord); }},
        {"/tmp/event", "Pause\n", [] { return send_event_message(EventPipeMessage::Pause); }},
        {"/tmp/event", "Start\n", [] { return send_event_message(EventPipeMessage::Start); }},
        {"/tmp/rec_pipe", "reconfig_rec\n", [] { return send_other_pipe_line(OtherPipeLine::rec_reconfig); }},
        {"/tmp/zelmspook", "profilechange\n",
         [] { return send_other_pipe_line(OtherPipeLine::zelmspook_profilechange); }},
        {"/tmp/timelpasepipe", "changed", [] { return send_other_pipe_line(OtherPipeLine::timelapse_changed); }},
        {"/tmp/autoscene_fifo", "reconfig\n", [] { return send_other_pipe_line(OtherPipeLine::autoscene_reconfig); }},
        {"/tmp/rtsp_clt/ctrl", "kvd_reconfig\n", [] { return send_other_pipe_line(OtherPipeLine::kvd_reconfig); }},
        {"/tmp/message", "INFO:Firmware Upgrade!\n",
         [] { return send_other_pipe_line(OtherPipeLine::firmware_upgrade_info); }},
        {"/tmp/snapshot_rec", "restart\n", [] { return send_other_pipe_line(OtherPipeLine::snapshot_rec_restart); }},
        {"/tmp/httpdio", "DO Enabled\n", [] { return send_other_pipe_line(OtherPipeLine::httpdio_do_enabled); }},
        {"/tmp/httpdio", "DO Disabled\n", [] { return send_other_pipe_line(OtherPipeLine::httpdio_do_disabled); }},
        {"/tmp/onvif/onvifpipe", "reconfig|1,3\n", [&] { return send_onvif_reconfig(onvif_profiles); }},
    };
    for (const PipeCase &c : cases)
        if (!readers_.count(c.pipe))
            listen(c.pipe);

    for (const PipeCase &c : cases) {
        EXPECT_EQ(c.send(), 0) << c.line;
        EXPECT_EQ(received(c.pipe), c.line);
        for (auto &[path, fd] : readers_)
            EXPECT_EQ(received(path), "") << "nothing else reaches " << path << " for " << c.line;
    }
}

TEST_F(PipeCommands, WithoutADaemonTheLineIsMissedAtOnce)
{
    ASSERT_EQ(::mkfifo(root.path("/tmp/stream").c_str(), 0600), 0);
    EXPECT_EQ(send_stream_command(StreamPipeCommand::reconfig), -1) << "no reader: no waiting";
    EXPECT_EQ(send_event_message(EventPipeMessage::eventReset), -1) << "no pipe at all";
    EXPECT_FALSE(file_exists("/tmp/event")) << "a missed line leaves no plain file behind";
    EXPECT_TRUE(command_log().empty()) << "no shell is used for pipe lines";
}

TEST_F(PipeCommands, SelfTestOutputIsReadBack)
{
    sim_script_command("network dips_test 2>&1", {1, "dips: no server\n", {}});
    std::string out = "stale";
    EXPECT_EQ(run_network_script_output(NetworkScriptVerb::dips_test, out), 1);
    EXPECT_EQ(out, "dips: no server\n");
    EXPECT_EQ(command_log(), std::vector<std::string>{"network dips_test 2>&1"});
}

TEST_F(PipeCommands, TargetServiceRestartsTwoSecondsLaterFromAScript)
{
    EXPECT_EQ(run_delayed_target_service_restart(), 0);
    EXPECT_EQ(read_file("/tmp/targetservicerestart.sh").value_or("<missing>"),
              "sleep 2\nnetwork TargetService_restart\n");
    EXPECT_EQ(command_log(), std::vector<std::string>{"sh /tmp/targetservicerestart.sh&"});

    // A second port change rewrites the script rather than adding to it.
    EXPECT_EQ(run_delayed_target_service_restart(), 0);
    EXPECT_EQ(read_file("/tmp/targetservicerestart.sh").value_or("<missing>"),
              "sleep 2\nnetwork TargetService_restart\n");
}

}  // namespace
