// The one vocabulary of lines the system writes to the daemons' pipes and of the verbs it runs
// the network service script with. Results are for tests: senders do not act on them.
#pragma once
#include <cstddef>
#include <span>
#include <string>
#include <string_view>

namespace camcgi {
// Pipes the daemons read.
inline constexpr char kStreamPipe[] = "/tmp/stream";
inline constexpr char kGpioCtrlPipe[] = "/tmp/gpio_ctrl";
inline constexpr char kWdtFifo[] = "/tmp/wdt_fifo";
inline constexpr char kEventPipe[] = "/tmp/event";
inline constexpr char kRecPipe[] = "/tmp/rec_pipe";
inline constexpr char kZelmSpookPipe[] = "/tmp/zelmspook";
inline constexpr char kTimelapsePipe[] = "/tmp/timelpasepipe";
inline constexpr char kAutoSceneFifo[] = "/tmp/autoscene_fifo";
inline constexpr char kRtspClientCtrl[] = "/tmp/rtsp_clt/ctrl";
inline constexpr char kMessagePipe[] = "/tmp/message";
inline constexpr char kSnapshotRecPipe[] = "/tmp/snapshot_rec";
inline constexpr char kOnvifPipe[] = "/tmp/onvif/onvifpipe";
inline constexpr char kSensorPipe[] = "/tmp/sensor_pipe";
inline constexpr char kHttpdIoFifo[] = "/tmp/httpdio";  // the I/O status push

// Lines to the streaming daemon.
enum class StreamPipeCommand {
    reconfig,                  // "reconfig\n"
    reconfig_osd,              // "reconfig_osd\n"
    teardown_rtsp,             // "teardown_rtsp\n"
    reconfig_rec,              // "reconfig_rec\n"
    pause,                     // "pause\n"
    run,                       // "run\n"
    reconfig_eptz,             // "reconfig_eptz\n"
    reconfig_dynamic_overlay,  // "reconfig_dynamic_overlay\n"
    reconfig_prebuffer,        // "reconfig_prebuffer\n"
};
const char *stream_pipe_line(StreamPipeCommand command);
int send_stream_command(StreamPipeCommand command);
int send_stream_snapshot(int profile);  // "snapshot::<profile>\n"

// Lines to the sensor daemon: "SENSOR:<item>:set:<value>\n", and "SENSOR:INIT:SET\n". The line is
// empty, and nothing is sent, when the value holds CR, LF or ":" (it would add lines or fields
// for the daemon) or the line would pass the daemon's 128 bytes.
inline constexpr size_t kSensorLineMax = 128;
std::string sensor_set_line(std::string_view item, std::string_view value);
int send_sensor_set(std::string_view item, std::string_view value);
int send_sensor_set(std::string_view item, int value);
int send_sensor_init();

// Switch words to the GPIO daemon: "<word> Enabled\n" or "<word> Disabled\n".
enum class GpioCtrlCommand {
    SpeakerCtrl,
    AudioOut,
    EthernetLED,
    WirelessLED,
    AES,
    FL,
    VideoOut,
    Backlight,
    D_Brightness,  // "D-Brightness"
    Lowlux,
    PhotoSensorMode,
    IRLED,
    DO,  // the digital output, whichever line
};
const char *gpio_ctrl_word(GpioCtrlCommand word);
std::string gpio_ctrl_line(GpioCtrlCommand word, bool enabled);
int send_gpio_ctrl(GpioCtrlCommand word, bool enabled);

// The GPIO daemon's other lines.
enum class GpioPipeCommand {
    reconfig,    // "reconfig\n"
    WDT_PAUSE,   // "WDT_PAUSE\n"
    WDT_REBOOT,  // "WDT_REBOOT\n"
    WDT_START,   // "WDT_START\n"
    reconfig_IO, // "reconfig_IO\n": reread the GPIO settings
};
const char *gpio_pipe_line(GpioPipeCommand command);
int send_gpio_command(GpioPipeCommand command);

// Lines to the watchdog.
enum class WdtFifoCommand {
    WDT_PAUSE_TIMEOUT,  // "WDT_PAUSE_TIMEOUT\n"
    WDT_PAUSE,          // "WDT_PAUSE\n"
};
const char *wdt_fifo_line(WdtFifoCommand command);
int send_wdt_command(WdtFifoCommand command);

// Lines to the event daemon.
enum class EventPipeMessage {
    eventReset,        // "eventReset\n"
    recordReset,       // "recordReset\n"
    ContinuousRecord,  // "ContinuousRecord\n"
    Pause,             // "Pause\n"
    Start,             // "Start\n"
};
const char *event_pipe_line(EventPipeMessage message);
int send_event_message(EventPipeMessage message);

// Lines to the other daemons, each with its own pipe.
enum class OtherPipeLine {
    rec_reconfig,             // "/tmp/rec_pipe": "reconfig_rec\n"
    zelmspook_profilechange,  // "/tmp/zelmspook": "profilechange\n"
    timelapse_changed,        // "/tmp/timelpasepipe": "changed", no line feed
    autoscene_reconfig,       // "/tmp/autoscene_fifo": "reconfig\n"
    kvd_reconfig,             // "/tmp/rtsp_clt/ctrl": "kvd_reconfig\n"
    firmware_upgrade_info,    // "/tmp/message": "INFO:Firmware Upgrade!\n"
    snapshot_rec_restart,     // "/tmp/snapshot_rec": "restart\n"
    httpdio_do_enabled,       // "/tmp/httpdio": "DO Enabled\n"
    httpdio_do_disabled,      // "/tmp/httpdio": "DO Disabled\n"
};
const char *other_pipe_path(OtherPipeLine line);
const char *other_pipe_text(OtherPipeLine line);
int send_other_pipe_line(OtherPipeLine line);

// "updateprofilenum<count>\n" to the snapshot recorder ("/tmp/snapshot_rec"): the profiles it records.
std::string snapshot_rec_profile_count_line(int count);
int send_snapshot_rec_profile_count(int count);

// The digital output switched: "DO Enabled\n" or "DO Disabled\n" to the GPIO daemon, then the
// same line to /tmp/httpdio so the I/O status clients see the change at once.
void switch_digital_output(bool on);

// "reconfig|1,3\n" to the ONVIF daemon: the profiles whose encoder or multicast settings changed.
std::string onvif_reconfig_line(std::span<const int> profiles);
int send_onvif_reconfig(std::span<const int> profiles);

// Command lines of the network service script, each exactly as it is run.
enum class NetworkScriptVerb {
    iptables_restart,       // "network iptables_restart&"
    restartqos,             // "network restartqos&"
    network_speed_restart,  // "network network_speed_restart&"
    lan_restart,            // "network lan_restart &"
    TargetService_stop,     // "network TargetService_stop"
    TargetService_restart,  // "network TargetService_restart"
    restart,                // "network restart&"
    wlan_stop,              // "network wlan_stop&"
    wlan_restart,           // "network wlan_restart &"
    wlan_ip_restart,        // "network wlan_ip_restart &"
    wlan_wps_start,         // "network wlan_wps_start&"
    pppoe_restart,          // "network pppoe_restart &"
    pppoe_restart_ipv6,     // "network pppoe_restart&", the IPv6 handler's form
    ipv6_restart,           // "network ipv6_restart&"
    ddnsu_restart,          // "network ddnsu_restart &"
    upnp_restart,           // "network upnp_restart&"
    upnp_ssdp_restart,      // "network upnp_ssdp_restart &"
    upnp_nat_restart,       // "network upnp_nat_restart &"
    upnp_nat_stop,          // "network upnp_nat_stop&"
    send_notify,            // "network send_notify&"
    bonjour_restart,        // "network bonjour_restart&"
    dips_restart,           // "network dips_restart&"
    ieee8021x_restart,      // "network ieee8021x_restart&"
    ieee8021x_stop,         // "network ieee8021x_stop&"
    ieee8023x_on,           // "network ieee8023x_on&"
    ieee8023x_off,          // "network ieee8023x_off&"
    logserver_restart,      // "network logserver_restart&"
    logserver_stop,         // "network logserver_stop&"
    SNMP_restart,           // "network SNMP_restart&"
    SNMP_stop,              // "network SNMP_stop&"
    openvpn_restart,        // "network openvpn_restart"
    openvpn_stop,           // "network openvpn_stop"
    GB28181_restart,        // "network GB28181_restart"
    GB28181_stop,           // "network GB28181_stop"
    ONVIF_restart,          // "network ONVIF_restart"
    ONVIF_stop,             // "network ONVIF_stop"
    dip_test,               // "network dip_test 2>&1"
    dips_test,              // "network dips_test 2>&1"
};
const char *network_command_line(NetworkScriptVerb verb);
int run_network_script(NetworkScriptVerb verb);
int run_network_script_output(NetworkScriptVerb verb, std::string &out);

// The target service restarts two seconds after a web-server port change, from a script run
// in the background so that the request does not wait.
inline constexpr char kTargetServiceRestartScript[] = "/tmp/targetservicerestart.sh";
int run_delayed_target_service_restart();
}  // namespace camcgi
