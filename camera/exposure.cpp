// Exposure program, iris mode and power-line frequency, sent to the sensor daemon, the iris
// tools and the lens motor.
#include "camera/exposure.h"

#include "camera/ptz_channel.h"
#include "platform/command_runner.h"
#include "platform/nvram.h"
#include "platform/profile_library.h"
#include "settings/applier_text.h"
#include "settings/handler_common.h"
#include "settings/pipe_commands.h"
#include "settings/pipeline.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace camcgi {

namespace {

constexpr char kLensChannel[] = "1";  // the built-in lens

bool capable(const char *key)
{
    return stored_is(key, "yes");
}

bool is_pal()
{
    return stored_is("ImageSource.I0.Video.DetectedType", "pal");
}

int send_frequency_by_standard()
{
    return send_sensor_set("frequency", is_pal() ? 50 : 60);
}

bool night_profile()
{
    return capable("Properties.ImageSource.NightMode") && stored_is("ImageSource.I0.Sensor.NightModeEnabled", "yes") &&
           stored_is("ImageSource.I0.Sensor.NightModeStatus", "on");
}

// "dol wdr" sensors time their manual and outdoor exposure by the short frame.
bool short_exposure()
{
    return capable("Properties.ImageSource.WdrMode") && stored_is("ImageSource.I0.Sensor.WdrMode", "dol wdr");
}

struct ExposureMode {
    const char *name;
    int ae;
    bool automatic;  // the gain ceiling applies
};
constexpr ExposureMode kModes[] = {
    {"hold", 0, false},        {"auto", 1, true},         {"manual", 2, false},      {"outdoor", 3, true},
    {"night", 4, true},        {"moving", 5, true},       {"low_noise", 6, true},    {"braskindoor", 1, true},
    {"braskoutdoor", 3, true}, {"customize1", 3, true},   {"customize2", 3, true},   {"customize3", 3, true},
};

const ExposureMode *mode_of(const std::string &name)
{
    for (const ExposureMode &m : kModes)
        if (same_nocase(name.c_str(), m.name))
            return &m;
    return nullptr;
}

// The settings of one profile (day or night), read once.
struct ExposureSettings {
    std::string mode;
    std::string max_gain;
    std::string min_shutter[3];
    std::string max_shutter[3];
};

ExposureSettings read_profile(bool night)
{
    const char *prefix = night ? "Night" : "";
    ExposureSettings s;
    s.mode = nvram_safe_get("ImageSource.I0.Sensor.%sExposure", prefix);
    s.max_gain = nvram_safe_get("ImageSource.I0.Sensor.%sAutoMaxGain", prefix);
    for (int k = 0; k < 3; ++k) {
        s.min_shutter[k] = nvram_safe_get("ImageSource.I0.Sensor.%sCustomizeMinShutter%d", prefix, k + 1);
        s.max_shutter[k] = nvram_safe_get("ImageSource.I0.Sensor.%sCustomizeMaxShutter%d", prefix, k + 1);
    }
    return s;
}

bool mode_is(const std::string &mode, const char *name)
{
    return same_nocase(mode.c_str(), name);
}

void send_shutter_range(const ExposureSettings &s)
{
    const std::string &mode = s.mode;
    if (mode_is(mode, "braskindoor") || mode_is(mode, "braskoutdoor") || mode_is(mode, "night") ||
        mode_is(mode, "low_noise")) {
        send_sensor_set("min_exposure", 0);
        send_sensor_set("max_exposure", is_pal() ? 25 : 30);
    } else if (mode_is(mode, "moving")) {
        send_sensor_set("min_exposure", 0);
        send_sensor_set("max_exposure", is_pal() ? 100 : 120);
    } else {
        for (int k = 0; k < 3; ++k) {
            if (!mode_is(mode, ("customize" + std::to_string(k + 1)).c_str()))
                continue;
            send_sensor_set("min_exposure", s.min_shutter[k]);
            send_sensor_set("max_exposure", s.max_shutter[k]);
        }
    }
}

void send_exposure_ceiling(const std::string &mode)
{
    bool max_exposure = capable("Properties.ImageSource.MaxExposure");
    bool outdoor_limit = capable("Properties.ImageSource.OutdoorMaxExposure");
    std::string outdoor = nvram_safe_get(short_exposure() ? "ImageSource.I0.Sensor.OutdoorShortMaxExposure"
                                                          : "ImageSource.I0.Sensor.OutdoorMaxExposure");
    std::string ceiling = nvram_safe_get("ImageSource.I0.Sensor.MaxExposure");
    if (max_exposure && outdoor_limit) {
        if (mode_is(mode, "auto"))
            send_sensor_set("exposure", ceiling);
        else if (mode_is(mode, "outdoor"))
            send_sensor_set("max_exposure", outdoor);
    } else if (max_exposure) {
        if (mode_is(mode, "auto") || mode_is(mode, "outdoor"))
            send_sensor_set("exposure", ceiling);
    } else if (outdoor_limit) {
        if (mode_is(mode, "outdoor"))
            send_sensor_set("max_exposure", outdoor);
    }
}

enum class IrisState { automatic, off, open, closed, unknown };

IrisState iris_state_of(const std::string &word)
{
    const char *w = word.c_str();
    if (same_nocase(w, "yes"))
        return IrisState::automatic;
    if (same_nocase(w, "no"))
        return IrisState::off;
    if (same_nocase(w, "irison"))
        return IrisState::open;
    if (same_nocase(w, "irisoff"))
        return IrisState::closed;
    return IrisState::unknown;
}

int piris(IrisState state)
{
    kill_processes_matching("lum", "autopiris");
    switch (state) {
    case IrisState::automatic:
        return run_command("lum autopiris&");
    case IrisState::off:
        return g_F_n_PtzGoPosIris(kLensChannel, std::atoi(nvram_safe_get("Motor.Iris.HomeCount").c_str()));
    case IrisState::open:
        return g_F_n_PtzGoPosIris(kLensChannel, std::atoi(nvram_safe_get("Motor.Iris.TotalCount").c_str()));
    default:
        return g_F_n_PtzGoPosIris(kLensChannel, 0);
    }
}

int lum_iris(IrisState state)
{
    kill_processes_matching("lum", "autoiris");
    switch (state) {
    case IrisState::automatic:
        return run_command("lum autoiris &");
    case IrisState::off:
        return run_command("lum autoiris -c &");
    case IrisState::open:
        return run_command("iris 0 255 &");
    default:
        return run_command("iris 255 0 &");
    }
}

int sensor_iris(IrisState state)
{
    switch (state) {
    case IrisState::automatic: {
        int rc = send_sensor_set("ai", 1);
        if (capable("Properties.ImageSource.IrisOffset"))
            rc = send_sensor_set("ai_cntval", nvram_safe_get("ImageSource.I0.Sensor.IrisOffset"));
        return rc;
    }
    case IrisState::off:
        return send_sensor_set("ai", 0);
    case IrisState::open:
        return run_command("sensors_control -s ai 0&");
    default:
        return run_command("sensors_control -s ai 2&");
    }
}

int sensors_control_iris(IrisState state)
{
    switch (state) {
    case IrisState::automatic:
        return run_command("sensors_control -s ai 1&");
    case IrisState::off:
    case IrisState::open:
        return run_command("sensors_control -s ai 0&");
    default:
        return run_command("sensors_control -s ai 2&");
    }
}

const char *const kLumIrisPlatforms[] = {"6.D", "6.C", "6.E", "6.F"};

}  // namespace

extern "C" {

void g_F_n_SetExposure(void)
{
    const ExposureSettings s = read_profile(night_profile());
    const std::string &mode = s.mode;
    const ExposureMode *known = mode_of(mode);

    if (capable("Properties.ImageSource.Exposure")) {
        if (known)
            send_sensor_set("ae", known->ae);
        send_shutter_range(s);
        if (mode_is(mode, "auto") || mode_is(mode, "outdoor"))
            send_frequency_by_standard();
        g_F_n_IrisControlEnable(nullptr);
    }
    if (capable("Properties.ImageSource.ExposureTime") && mode_is(mode, "manual"))
        send_sensor_set("exposure_time", nvram_safe_get(short_exposure() ? "ImageSource.I0.Sensor.ShortExposureTime"
                                                                         : "ImageSource.I0.Sensor.ExposureTime"));
    send_exposure_ceiling(mode);
    if (capable("Properties.ImageSource.Gain") && mode_is(mode, "manual"))
        send_sensor_set("gain", nvram_safe_get("ImageSource.I0.Sensor.Gain"));
    if (capable("Properties.ImageSource.MaxGain") && known && known->automatic)
        send_sensor_set("max_gain", s.max_gain);
}

int g_F_n_IrisControlEnable(const char *word)
{
    std::string mode = nvram_safe_get("ImageSource.I0.Sensor.Exposure");
    std::string state = nvram_safe_get("ImageSource.I0.IrisControl.Enabled");
    std::string type = nvram_safe_get("ImageSource.I0.IrisControl.Type");
    std::string version = nvram_safe_get("Properties.Firmware.SoftwareVersion");

    if (mode_is(mode, "hold") || mode_is(mode, "manual"))
        state = "no";  // a fixed exposure leaves the iris alone
    printf("set_senser: ImageSource.I0.IrisControl.Enable = %s\n", state.c_str());
    if (word) {
        if (iris_state_of(word) != IrisState::unknown) {
            state = word;
        } else if (same_nocase(word, "pirison") || same_nocase(word, "pirisoff")) {
            type = "P-Iris";
            state = same_nocase(word, "pirison") ? "irison" : "irisoff";
        } else if (same_nocase(word, "dcirison") || same_nocase(word, "dcirisoff")) {
            type = "DC-Iris";
            state = same_nocase(word, "dcirison") ? "irison" : "irisoff";
        }
    }

    IrisState iris = iris_state_of(state);
    if (iris == IrisState::unknown)
        return 0;
    if (same_nocase(type.c_str(), "P-Iris"))
        return piris(iris);
    for (const char *code : kLumIrisPlatforms)
        if (platform_is(version, code))
            return lum_iris(iris);
    if (platform_is(version, "5.0"))
        return sensor_iris(iris);
    return sensors_control_iris(iris);
}

int g_F_n_IrisControlType(const char *type)
{
    if (!type)
        return -1;
    g_F_n_PtzSetIrisType(kLensChannel, type);
    nvram_set("ImageSource.I0.IrisControl.Type", type);  // the iris mode reads the type from the store
    return g_F_n_IrisControlEnable(nullptr);
}

int g_F_n_nChangeFreqency(const char *, const char *standard)
{
    const char *video_standard = standard ? standard : "";
    bool pal = same_nocase(video_standard, "pal");
    int by_standard = pal ? 50 : 60;
    int major = std::atoi(nvram_safe_get("Properties.Firmware.SoftwareVersion").c_str());

    if (stored_is("Properties.ImageSource.Sensor", "sony_its")) {
        send_sensor_set("frequency", stored_is("ImageSource.I0.Sensor.Exposure", "outdoor") ? 0 : by_standard);
    } else if (stored_is("Properties.ImageSource.SensorType", "CMOS")) {
        if (stored_is("Properties.ImageSource.Sensor", "dcm220") && capable("Properties.VideoOut.VideoOut")) {
            // the video output fixes the frequency
        } else if (stored_is("Properties.ImageSource.AutoPowerFrequence", "no")) {
            send_sensor_set("frequency", by_standard);
        } else if (stored_is("ImageSource.I0.Video.DetectedMethod", "auto")) {
            send_sensor_set("frequency", 1);
            if (stored_is("Properties.ImageSource.Sensor", "mt9m112"))
                send_sensor_init();
        } else {
            send_sensor_set("frequency", by_standard);
        }
    } else {
        send_sensor_set("frequency", by_standard);
        const char *fps = pal ? "25" : "30";
        nvram_set("Image.I0.Stream.FPS", fps);
        nvram_set("Image.I0.RateControl.MaxFPS", fps);
        int profiles = get_max_profile();
        for (int n = 1; n <= profiles; ++n) {
            std::string number = std::to_string(n);
            nvram_set(("Image.I0.Stream" + number + ".FPS").c_str(), fps);
            nvram_set(("Image.I0.RateControl" + number + ".MaxFPS").c_str(), fps);
        }
        if (major < 6)
            add_param_cgi_response("[SYSTEM_RESTART]");
    }
    nvram_set("ImageSource.I0.Video.VideoOutputType", video_standard);
    if (capable("Properties.VideoOut.VideoOut"))
        add_param_cgi_response("[SPOOK_RESTART]");
    return 0;
}

int g_F_n_SetDetectedMethod(const char *, const char *method)
{
    if (same_nocase(method, "auto")) {
        int rc = send_sensor_set("frequency", 1);
        if (stored_is("Properties.ImageSource.Sensor", "mt9m112"))
            rc = send_sensor_init();
        return rc;
    }
    return send_frequency_by_standard();
}

}  // extern "C"

}  // namespace camcgi
