#include "settings/pipe_commands.h"

#include "platform/command_runner.h"
#include "platform/files.h"
#include "platform/message.h"

#include <cstddef>
#include <iterator>

namespace camcgi {

namespace {

template <typename E>
struct Line {
    E id;
    const char *text;
};

// Each table lists its enum in order, so a value indexes its row.
template <typename E, size_t N>
constexpr bool in_order(const Line<E> (&rows)[N])
{
    for (size_t i = 0; i < N; ++i)
        if (static_cast<size_t>(rows[i].id) != i)
            return false;
    return true;
}

template <typename E, size_t N>
const char *text_of(const Line<E> (&rows)[N], E id)
{
    size_t i = static_cast<size_t>(id);
    return i < N ? rows[i].text : "";
}

constexpr Line<StreamPipeCommand> kStreamLines[] = {
    {StreamPipeCommand::reconfig, "reconfig\n"},
    {StreamPipeCommand::reconfig_osd, "reconfig_osd\n"},
    {StreamPipeCommand::teardown_rtsp, "teardown_rtsp\n"},
    {StreamPipeCommand::reconfig_rec, "reconfig_rec\n"},
    {StreamPipeCommand::pause, "pause\n"},
    {StreamPipeCommand::run, "run\n"},
    {StreamPipeCommand::reconfig_eptz, "reconfig_eptz\n"},
    // These two were shell echoes: echo ends its text with a line feed.
    {StreamPipeCommand::reconfig_dynamic_overlay, "reconfig_dynamic_overlay\n"},
    {StreamPipeCommand::reconfig_prebuffer, "reconfig_prebuffer\n"},
};
static_assert(in_order(kStreamLines));

constexpr Line<GpioCtrlCommand> kGpioWords[] = {
    {GpioCtrlCommand::SpeakerCtrl, "SpeakerCtrl"},
    {GpioCtrlCommand::AudioOut, "AudioOut"},
    {GpioCtrlCommand::EthernetLED, "EthernetLED"},
    {GpioCtrlCommand::WirelessLED, "WirelessLED"},
    {GpioCtrlCommand::AES, "AES"},
    {GpioCtrlCommand::FL, "FL"},
    {GpioCtrlCommand::VideoOut, "VideoOut"},
    {GpioCtrlCommand::Backlight, "Backlight"},
    {GpioCtrlCommand::D_Brightness, "D-Brightness"},
    {GpioCtrlCommand::Lowlux, "Lowlux"},
    {GpioCtrlCommand::PhotoSensorMode, "PhotoSensorMode"},
    {GpioCtrlCommand::IRLED, "IRLED"},
    {GpioCtrlCommand::DO, "DO"},
};
static_assert(in_order(kGpioWords));

constexpr Line<GpioPipeCommand> kGpioLines[] = {
    {GpioPipeCommand::reconfig, "reconfig\n"},
    {GpioPipeCommand::WDT_PAUSE, "WDT_PAUSE\n"},
    {GpioPipeCommand::WDT_REBOOT, "WDT_REBOOT\n"},
    {GpioPipeCommand::WDT_START, "WDT_START\n"},
    {GpioPipeCommand::reconfig_IO, "reconfig_IO\n"},
};
static_assert(in_order(kGpioLines));

constexpr Line<WdtFifoCommand> kWdtLines[] = {
    {WdtFifoCommand::WDT_PAUSE_TIMEOUT, "WDT_PAUSE_TIMEOUT\n"},
    {WdtFifoCommand::WDT_PAUSE, "WDT_PAUSE\n"},
};
static_assert(in_order(kWdtLines));

constexpr Line<EventPipeMessage> kEventLines[] = {
    {EventPipeMessage::eventReset, "eventReset\n"},
    {EventPipeMessage::recordReset, "recordReset\n"},
    {EventPipeMessage::ContinuousRecord, "ContinuousRecord\n"},
    {EventPipeMessage::Pause, "Pause\n"},
    {EventPipeMessage::Start, "Start\n"},
};
static_assert(in_order(kEventLines));

struct OtherLine {
    OtherPipeLine id;
    const char *path;
    const char *text;
};
constexpr OtherLine kOtherLines[] = {
    {OtherPipeLine::rec_reconfig, kRecPipe, "reconfig_rec\n"},
    {OtherPipeLine::zelmspook_profilechange, kZelmSpookPipe, "profilechange\n"},
    {OtherPipeLine::timelapse_changed, kTimelapsePipe, "changed"},
    {OtherPipeLine::autoscene_reconfig, kAutoSceneFifo, "reconfig\n"},
    {OtherPipeLine::kvd_reconfig, kRtspClientCtrl, "kvd_reconfig\n"},
    {OtherPipeLine::firmware_upgrade_info, kMessagePipe, "INFO:Firmware Upgrade!\n"},
    {OtherPipeLine::snapshot_rec_restart, kSnapshotRecPipe, "restart\n"},  // was a shell echo
    {OtherPipeLine::httpdio_do_enabled, kHttpdIoFifo, "DO Enabled\n"},
    {OtherPipeLine::httpdio_do_disabled, kHttpdIoFifo, "DO Disabled\n"},
};
constexpr bool other_in_order()
{
    for (size_t i = 0; i < std::size(kOtherLines); ++i)
        if (static_cast<size_t>(kOtherLines[i].id) != i)
            return false;
    return true;
}
static_assert(other_in_order());

const OtherLine *other_line(OtherPipeLine id)
{
    size_t i = static_cast<size_t>(id);
    return i < std::size(kOtherLines) ? &kOtherLines[i] : nullptr;
}

constexpr Line<NetworkScriptVerb> kNetworkLines[] = {
    {NetworkScriptVerb::iptables_restart, "network iptables_restart&"},
    {NetworkScriptVerb::restartqos, "network restartqos&"},
    {NetworkScriptVerb::network_speed_restart, "network network_speed_restart&"},
    {NetworkScriptVerb::lan_restart, "network lan_restart &"},
    {NetworkScriptVerb::TargetService_stop, "network TargetService_stop"},
    {NetworkScriptVerb::TargetService_restart, "network TargetService_restart"},
    {NetworkScriptVerb::restart, "network restart&"},
    {NetworkScriptVerb::wlan_stop, "network wlan_stop&"},
    {NetworkScriptVerb::wlan_restart, "network wlan_restart &"},
    {NetworkScriptVerb::wlan_ip_restart, "network wlan_ip_restart &"},
    {NetworkScriptVerb::wlan_wps_start, "network wlan_wps_start&"},
    {NetworkScriptVerb::pppoe_restart, "network pppoe_restart &"},
    {NetworkScriptVerb::pppoe_restart_ipv6, "network pppoe_restart&"},
    {NetworkScriptVerb::ipv6_restart, "network ipv6_restart&"},
    {NetworkScriptVerb::ddnsu_restart, "network ddnsu_restart &"},
    {NetworkScriptVerb::upnp_restart, "network upnp_restart&"},
    {NetworkScriptVerb::upnp_ssdp_restart, "network upnp_ssdp_restart &"},
    {NetworkScriptVerb::upnp_nat_restart, "network upnp_nat_restart &"},
    {NetworkScriptVerb::upnp_nat_stop, "network upnp_nat_stop&"},
    {NetworkScriptVerb::send_notify, "network send_notify&"},
    {NetworkScriptVerb::bonjour_restart, "network bonjour_restart&"},
    {NetworkScriptVerb::dips_restart, "network dips_restart&"},
    {NetworkScriptVerb::ieee8021x_restart, "network ieee8021x_restart&"},
    {NetworkScriptVerb::ieee8021x_stop, "network ieee8021x_stop&"},
    {NetworkScriptVerb::ieee8023x_on, "network ieee8023x_on&"},
    {NetworkScriptVerb::ieee8023x_off, "network ieee8023x_off&"},
    {NetworkScriptVerb::logserver_restart, "network logserver_restart&"},
    {NetworkScriptVerb::logserver_stop, "network logserver_stop&"},
    {NetworkScriptVerb::SNMP_restart, "network SNMP_restart&"},
    {NetworkScriptVerb::SNMP_stop, "network SNMP_stop&"},
    {NetworkScriptVerb::openvpn_restart, "network openvpn_restart"},
    {NetworkScriptVerb::openvpn_stop, "network openvpn_stop"},
    {NetworkScriptVerb::GB28181_restart, "network GB28181_restart"},
    {NetworkScriptVerb::GB28181_stop, "network GB28181_stop"},
    {NetworkScriptVerb::ONVIF_restart, "network ONVIF_restart"},
    {NetworkScriptVerb::ONVIF_stop, "network ONVIF_stop"},
    {NetworkScriptVerb::dip_test, "network dip_test 2>&1"},
    {NetworkScriptVerb::dips_test, "network dips_test 2>&1"},
};
static_assert(in_order(kNetworkLines));

}  // namespace

const char *stream_pipe_line(StreamPipeCommand command)
{
    return text_of(kStreamLines, command);
}

int send_stream_command(StreamPipeCommand command)
{
    return send_pipe_msg(kStreamPipe, stream_pipe_line(command));
}

int send_stream_snapshot(int profile)
{
    return send_pipe_msg(kStreamPipe, ("snapshot::" + std::to_string(profile) + "\n").c_str());
}

std::string sensor_set_line(std::string_view item, std::string_view value)
{
    if (value.find_first_of("\r\n:", 0) != std::string_view::npos || value.find('\0') != std::string_view::npos)
        return {};
    std::string line = "SENSOR:";
    line.append(item).append(":set:").append(value).append("\n");
    return line.size() <= kSensorLineMax ? line : std::string();
}

int send_sensor_set(std::string_view item, std::string_view value)
{
    std::string line = sensor_set_line(item, value);
    if (line.empty())
        return -1;  // a value of a form the daemon cannot read as one field
    return send_pipe_msg(kSensorPipe, line.c_str());
}

int send_sensor_set(std::string_view item, int value)
{
    return send_sensor_set(item, std::to_string(value));
}

int send_sensor_init()
{
    return send_pipe_msg(kSensorPipe, "SENSOR:INIT:SET\n");
}

const char *gpio_ctrl_word(GpioCtrlCommand word)
{
    return text_of(kGpioWords, word);
}

std::string gpio_ctrl_line(GpioCtrlCommand word, bool enabled)
{
    return std::string(gpio_ctrl_word(word)) + (enabled ? " Enabled\n" : " Disabled\n");
}

void switch_digital_output(bool on)
{
    send_gpio_ctrl(GpioCtrlCommand::DO, on);
    send_other_pipe_line(on ? OtherPipeLine::httpdio_do_enabled : OtherPipeLine::httpdio_do_disabled);
}

int send_gpio_ctrl(GpioCtrlCommand word, bool enabled)
{
    return send_pipe_msg(kGpioCtrlPipe, gpio_ctrl_line(word, enabled).c_str());
}

const char *gpio_pipe_line(GpioPipeCommand command)
{
    return text_of(kGpioLines, command);
}

int send_gpio_command(GpioPipeCommand command)
{
    return send_pipe_msg(kGpioCtrlPipe, gpio_pipe_line(command));
}

const char *wdt_fifo_line(WdtFifoCommand command)
{
    return text_of(kWdtLines, command);
}

int send_wdt_command(WdtFifoCommand command)
{
    return send_pipe_msg(kWdtFifo, wdt_fifo_line(command));
}

const char *event_pipe_line(EventPipeMessage message)
{
    return text_of(kEventLines, message);
}

int send_event_message(EventPipeMessage message)
{
    return send_pipe_msg(kEventPipe, event_pipe_line(message));
}

const char *other_pipe_path(OtherPipeLine line)
{
    const OtherLine *row = other_line(line);
    return row ? row->path : "";
}

const char *other_pipe_text(OtherPipeLine line)
{
    const OtherLine *row = other_line(line);
    return row ? row->text : "";
}

int send_other_pipe_line(OtherPipeLine line)
{
    const OtherLine *row = other_line(line);
    if (!row)
        return -1;  // not a line of the vocabulary
    return send_pipe_msg(row->path, row->text);
}

std::string snapshot_rec_profile_count_line(int count)
{
    return "updateprofilenum" + std::to_string(count) + "\n";
}

int send_snapshot_rec_profile_count(int count)
{
    return send_pipe_msg(kSnapshotRecPipe, snapshot_rec_profile_count_line(count).c_str());
}

std::string onvif_reconfig_line(std::span<const int> profiles)
{
    std::string line = "reconfig|";
    for (size_t i = 0; i < profiles.size(); ++i) {
        if (i > 0)
            line += ',';
        line += std::to_string(profiles[i]);
    }
    line += '\n';
    return line;
}

int send_onvif_reconfig(std::span<const int> profiles)
{
    return send_pipe_msg(kOnvifPipe, onvif_reconfig_line(profiles).c_str());
}

const char *network_command_line(NetworkScriptVerb verb)
{
    return text_of(kNetworkLines, verb);
}

int run_network_script(NetworkScriptVerb verb)
{
    const char *line = network_command_line(verb);
    if (!*line)
        return -1;  // not a verb of the script
    return run_command(line);
}

int run_network_script_output(NetworkScriptVerb verb, std::string &out)
{
    out.clear();
    const char *line = network_command_line(verb);
    if (!*line)
        return -1;  // not a verb of the script
    return run_command_output(line, out);
}

int run_delayed_target_service_restart()
{
    std::string script = "sleep 2\n";
    script += network_command_line(NetworkScriptVerb::TargetService_restart);
    script += '\n';
    // Running whatever stale file is left there would be worse than missing the restart.
    if (!write_file_atomic(kTargetServiceRestartScript, script))
        return -1;
    return run_command(std::string("sh ") + kTargetServiceRestartScript + "&");
}

}  // namespace camcgi
