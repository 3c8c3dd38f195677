// The self-test tool's tests of the camera's own hardware: autofocus, sensor and iris, LEDs,
// audio inputs, lens, swiper, reset button, burn-in and the factory station's command.
#include "settings/self_test.h"

#include "platform/clock.h"
#include "platform/command_runner.h"
#include "platform/files.h"
#include "platform/message.h"
#include "platform/nvram.h"
#include "platform/path_root.h"
#include "platform/syslog.h"
#include "platform/web_alert.h"
#include "settings/applier_text.h"
#include "settings/handler_common.h"
#include "settings/pipe_commands.h"

#include <cstdlib>
#include <string>

namespace camcgi {

namespace {
constexpr int kAfSamplesMax = 10;
constexpr size_t kAnswerMax = 1023;
constexpr size_t kAteLineMax = 511;
constexpr char kAteResult[] = "/tmp/ateresult";
constexpr char kAteRedirect[] = " 2>/tmp/ateresult";

// The sensor daemon answers a query by storing a key, which is read after its 100 ms.
std::string sensor_query(const char *line, const char *key)
{
    send_pipe_msg(kSensorPipe, line);
    sleep_ms(100);
    return nvram_safe_get("%s", key);
}

void leds(bool on)
{
    send_gpio_ctrl(GpioCtrlCommand::EthernetLED, on);
    sleep_ms(50);
    if (stored_is("Properties.Wireless.Wireless", "yes"))
        run_argv({"sysctl", "-w", on ? "dev.wifi0.softled=1" : "dev.wifi0.softled=0"});
    send_gpio_ctrl(GpioCtrlCommand::WirelessLED, on);
}

int input_gain()
{
    return std::atoi(nvram_safe_get("AudioSource.A0.InputGain").c_str());
}

// Stored microphone gain to the mixer's value on older firmware; -1 for a gain not listed.
int mic_mixer_value(int gain)
{
    static const struct {
        int stored, mixer;
    } kGains[] = {{-60, 0}, {-40, 6}, {-20, 12}, {0, 20}, {30, 30}};
    for (const auto &g : kGains)
        if (g.stored == gain)
            return g.mixer;
    return -1;
}

void run_logged(const std::string &line)
{
    run_command(line);
    sys_log(LOG_ERR, "%s", line.c_str());
}

// How each platform reads its reset button: a GPIO read as "on" or not, the register probe, or
// the stored setting.
enum class Probe { gpio_off, gpio_on, register_probe, setting };
struct ResetProbe {
    const char *platforms[3];
    Probe probe;
    int gpio;
};
const ResetProbe kResetProbes[] = {
    {{"6.L", "6.J", "6.K"}, Probe::gpio_off, 1},
    {{"8.M"}, Probe::gpio_on, 3},
    {{"6.H"}, Probe::gpio_on, 1},
    {{"6.X", "6.W"}, Probe::gpio_on, 49},
    {{"6.V", "6.U"}, Probe::gpio_on, 33},
    {{"6.T"}, Probe::register_probe, 0},
    {{"7.H", "7.G", "7.I"}, Probe::gpio_on, 88},
};

bool reset_pressed()
{
    std::string version = nvram_safe_get("Properties.Firmware.SoftwareVersion");
    for (const ResetProbe &p : kResetProbes) {
        for (const char *platform : p.platforms) {
            if (!platform || !platform_is(version, platform))
                continue;
            switch (p.probe) {
            case Probe::gpio_off: return g_F_n_QueryIOValue(p.gpio) == 0;
            case Probe::gpio_on: return g_F_n_QueryIOValue(p.gpio) == 1;
            case Probe::register_probe: return g_F_n_QueryPemuriEntryResetValue() == 1;
            case Probe::setting: break;
            }
        }
    }
    return stored_is("Properties.HardwareReset.Active", "yes");
}
}  // namespace

int g_F_n_TestAf(int fd, int count)
{
    std::string answer;
    for (int i = 0; i < std::min(count, kAfSamplesMax); ++i) {
        char value[128] = "";
        g_F_n_GetAfValue(value, sizeof value);
        answer += "\n";
        answer += value;
    }
    test_answer(nullptr, fd, answer.substr(0, kAnswerMax));
    return 0;
}

int g_F_n_TestSdpc()
{
    run_command("sensors_control -s sdpc_calibration 1 &");
    return 0;
}

int g_F_n_TestAdjustIris()
{
    run_command("lum adjustiris &");
    return 0;
}

int g_F_n_TestIrisStatus(int fd)
{
    test_answer(nullptr, fd, nvram_safe_get("Iris.AdjustOk"));
    return 0;
}

int g_F_n_TestGetHist(int fd)
{
    test_answer(nullptr, fd, sensor_query("SENSOR:statistics:get\n", "AE_HIST"));
    return 0;
}

int g_F_n_TestGetColorTemp(int fd)
{
    test_answer(nullptr, fd, sensor_query("SENSOR:awb:get\n", "color_temp"));
    return 0;
}

int g_F_n_TestGetIcrGain(int fd)
{
    test_answer(nullptr, fd, std::to_string(get_icr_gain()));
    return 0;
}

int g_F_n_TestLedOn()
{
    leds(true);
    return 0;
}

int g_F_n_TestLedOff()
{
    leds(false);
    return 0;
}

int g_F_n_TestLineIn()
{
    int gain = input_gain();
    if (stored_is("Properties.Hardware.Version", "MPEG4"))
        gain = (gain + 60) * 100 / 90;
    run_logged("mixer2 -g " + std::to_string(gain) + " -r line&");
    return 0;
}

int g_F_n_TestMicIn()
{
    int gain = input_gain();
    if (firmware_major() >= 6) {
        run_logged("mixer2 -g " + std::to_string(gain) + " -r mic&");
    } else if (stored_is("Properties.Hardware.Version", "H264")) {
        run_logged("mixer2 -X " + std::to_string(gain) + " -r mic&");
    } else if (int mixer = mic_mixer_value(gain); mixer >= 0) {
        run_logged("mixer2 -X " + std::to_string(mixer) + " -r mic&");
    }
    return 0;
}

int g_F_n_QueryIOValue(int gpio)
{
    std::string out;
    if (run_argv({"gpio", "-q", std::to_string(gpio)}, &out) < 0)
        return 0;
    for (const std::string &line : test_lines(out, 127)) {
        size_t at = line.find("val(");
        if (at != std::string::npos)
            return line.find("on", at) != std::string::npos ? 1 : 0;
    }
    return 0;
}

int g_F_n_QueryPemuriEntryResetValue()
{
    std::string out;
    if (run_argv({"himd", "0x5101C004"}, &out) < 0)
        return 0;
    for (const std::string &line : test_lines(out, 127))
        if (line.find("00000:  00") != std::string::npos)
            return 1;
    return 0;
}

int g_F_n_TesHwReset(FILE *stream, int fd)
{
    test_answer(stream, fd, reset_pressed() ? "hwreset=1" : "hwreset=0");
    return 0;
}

int g_F_n_TestBurnin(FILE *stream, int)
{
    std::string cmd = test_field("cmd");
    if (same_nocase(cmd.c_str(), "on")) {
        run_command("sensors_control -s burnin 1");
        websAlert(stream, "burin mode on", kTestFreeText);
    } else if (same_nocase(cmd.c_str(), "off")) {
        run_command("sensors_control -s burnin 0");
        websAlert(stream, "burin mode off", kTestFreeText);
    } else {
        websAlert(stream, "burin cmd error. cmd=on/off", kTestFreeText);
    }
    return 0;
}

int g_F_n_TestAte(FILE *stream, int)
{
    // Running the station's line is this test's purpose; the row keeps it to administrators.
    std::string cmd = test_field("cmd");
    if (cmd.size() + sizeof kAteRedirect - 1 > kAteLineMax) {
        websAlert(stream, "cmd too long", kTestFreeText);
        return 0;
    }
    remove_file(kAteResult);  // what a line that failed to run leaves must not pass for its result
    run_command(cmd + " 2>" + shell_quote(root_path(kAteResult)));
    std::string collected;
    const std::string result = read_file(kAteResult).value_or("");
    for (const std::string &line : test_lines(result, kAteLineMax - 1)) {
        if (line.find("Invalid") == std::string::npos)
            continue;
        std::string piece = line + "\n\n";  // the line with its line feed, then one more
        if (collected.size() + piece.size() > kAnswerMax)
            break;
        collected += piece;
    }
    websAlert(stream, collected.empty() ? "success" : collected.c_str(), kTestFreeText);
    return 0;
}

int g_F_n_TestLensCalibrate(FILE *, int)
{
    std::string version = nvram_safe_get("Properties.Firmware.SoftwareVersion");
    bool ri = stored_is("Motor.LensType", "RI");
    if (platform_is(version, "6.M") || platform_is(version, "7.H") || platform_is(version, "7.I") ||
        platform_is(version, "7.G")) {
        if (stored_is("Motor.LensType", "10X"))
            run_command("pictl a12&");
        else if (ri)
            run_command("pictl a10&");
    } else if (platform_is(version, "6.S") && ri) {
        run_command("pictl a11&");
    }
    return 0;
}

int g_F_n_TestQueryLensCalibrate(FILE *, int)
{
    return 0;
}

int g_F_n_SwiperOn(FILE *, int)
{
    // Pelco-D "go to preset 71": the last byte is the sum of the five before it, modulo 256.
    nvram_set_no_modify_flag("PTZ.Various.V0.Rawdata", "ff,01,00,07,00,47,4f");
    CameraSendMsg(65, 0, 0, 0, 0, 0, 0);
    return 0;
}

}  // namespace camcgi
