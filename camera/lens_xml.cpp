// The lens-control XML API: one command word per request, moves sent to the motor controller,
// positions read back from the settings store after a refresh command.
#include "camera/lens_xml.h"

#include "camera/exposure.h"
#include "camera/ptz_commands.h"
#include "core/escape.h"
#include "platform/clock.h"
#include "platform/nvram.h"
#include "platform/syslog.h"
#include "platform/timed_io.h"
#include "platform/validators.h"
#include "settings/applier_text.h"
#include "settings/pipeline.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <strings.h>

namespace camcgi {

namespace {

constexpr int kReplyTimeoutMs = 4000;
constexpr char kXmlHead[] = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><root>";
constexpr char kOk[] = "ok";
constexpr char kInvalidParameter[] = "invalidParameter";
constexpr char kOutOfBounds[] = "oob";

struct Axis {
    int move_code;
    int refresh_code;
    const char *total_key;
    const char *position_key;
};
const Axis kZoom{PTZ_ZOOM_TO, PTZ_REFRESH_ZOOM, "Motor.Zoom.TotalCount", "Motor.Zoom.CurrPos"};
const Axis kFocus{PTZ_FOCUS_TO, PTZ_REFRESH_FOCUS, "Motor.Focus.TotalCount", "Motor.Focus.CurrPos"};
const Axis kIris{PTZ_IRIS_TO, PTZ_REFRESH_IRIS, "Motor.Iris.TotalCount", "Motor.Iris.CurrPos"};

constexpr char kDayIrisKey[] = "ImageSource.I0.IrisControl.ManualStep";
constexpr char kNightIrisKey[] = "ImageSource.I0.NightIrisControl.ManualStep";

std::string stored(const char *key)
{
    return nvram_safe_get("%s", key);
}

int stored_int(const char *key)
{
    return ptz_number(stored(key).c_str());
}

std::string element(const char *name, const std::string &value)
{
    return "<" + std::string(name) + ">" + escape_html(value) + "</" + name + ">";
}

std::string element(const char *name, int value)
{
    return element(name, std::to_string(value));
}

std::string magnification_element(const char *name, float m)
{
    char text[32];
    snprintf(text, sizeof text, "%.1f", static_cast<double>(m));
    return element(name, std::string(text));
}

bool night_active()
{
    return stored_is("Properties.ImageSource.NightMode", "yes") && stored_is("ImageSource.I0.Sensor.NightModeEnabled", "yes") &&
           stored_is("ImageSource.I0.Sensor.NightModeStatus", "on");
}

int focus_type()
{
    return stored_is("Motor.FocusByZoom", "yes") ? 1 : 0;
}

// The request's motor channel and its moves.
class Lens {
public:
    explicit Lens(const char *channel) : link_{channel} {}

    void move(const Axis &axis, int step) const { link_.send(axis.move_code, step); }
    // The axis position once the controller has stored it after the refresh command.
    int refreshed(const Axis &axis) const
    {
        return ptz_refreshed_position(link_, axis.refresh_code, axis.position_key);
    }

private:
    MotorLink link_;
};

struct SetOutcome {
    const char *code;
    std::string element;
};

float magnification_of(int step)
{
    return static_cast<float>(g_F_d_ConvertStepToMagnification(step));
}

// A zoom or focus set that fails reports where the motor stands.
SetOutcome refused_zoom_mag(const Lens &lens, const char *code)
{
    return {code, magnification_element("zoomMag", magnification_of(lens.refreshed(kZoom)))};
}
SetOutcome refused_step(const Lens &lens, const Axis &axis, const char *name, const char *code)
{
    return {code, element(name, lens.refreshed(axis))};
}

bool in_steps(double s, const Axis &axis)
{
    return s >= 0 && s <= stored_int(axis.total_key);
}

// A set of a magnification, absolute or added to the current one.
SetOutcome set_magnification(const Lens &lens, bool relative)
{
    const char *v = get_cgi("zoom_mag");
    if (!(relative ? g_F_n_IsSFloatStr(v) : g_F_n_IsFloatStr(v)))
        return refused_zoom_mag(lens, kInvalidParameter);
    double m = std::strtod(v, nullptr);
    if (relative)
        m += magnification_of(lens.refreshed(kZoom));
    if (!(m >= 1.0 && m <= 3.0))
        return refused_zoom_mag(lens, kOutOfBounds);
    float single = static_cast<float>(m);
    lens.move(kZoom, g_F_n_ConvertMagnificationToStep(single));
    return {kOk, magnification_element("zoomMag", single)};
}

// A set of a step, absolute or added to the current one; a failure of a zoom or focus step
// reports the current step under name (none for the iris).
SetOutcome set_step(const Lens &lens, const Axis &axis, const char *key, const char *name, bool relative)
{
    auto refused = [&](const char *code) {
        return name ? refused_step(lens, axis, name, code) : SetOutcome{code, ""};
    };
    const char *v = get_cgi(key);
    if (!(relative ? g_F_n_IsSNumStr(v) : g_F_n_IsNumStr(v)))
        return refused(kInvalidParameter);
    double s = std::trunc(std::strtod(v, nullptr));
    if (relative)
        s += lens.refreshed(axis);
    if (!in_steps(s, axis))
        return refused(kOutOfBounds);
    lens.move(axis, static_cast<int>(s));
    return {kOk, name ? element(name, static_cast<int>(s)) : ""};
}

SetOutcome set_zoom(const Lens &l) { return set_magnification(l, false); }
SetOutcome set_relative_zoom(const Lens &l) { return set_magnification(l, true); }
SetOutcome set_zoom_step(const Lens &l) { return set_step(l, kZoom, "zoom_step", "zoomStep", false); }
SetOutcome set_relative_zoom_step(const Lens &l) { return set_step(l, kZoom, "zoom_step", "zoomStep", true); }
SetOutcome set_focus(const Lens &l) { return set_step(l, kFocus, "focus_step", "focusStep", false); }
SetOutcome set_relative_focus_step(const Lens &l) { return set_step(l, kFocus, "focus_step", "focusStep", true); }
SetOutcome set_iris(const Lens &l) { return set_step(l, kIris, "iris_step", nullptr, false); }

SetOutcome set_focus_type(const Lens &)
{
    const char *v = get_cgi("focus_type");
    if (!v || (std::strcmp(v, "0") != 0 && std::strcmp(v, "1") != 0))
        return {kInvalidParameter, element("focusType", focus_type())};
    nvram_set("Motor.FocusByZoom", v[0] == '1' ? "yes" : "no");
    return {kOk, element("focusType", v[0] == '1' ? 1 : 0)};
}

// The day or night iris step: stored for its own time of day, moved to only while that time lasts.
SetOutcome set_time_of_day_iris(const Lens &lens, const char *step_key, bool for_night)
{
    const char *v = get_cgi("iris_step");
    if (!g_F_n_IsNumStr(v))
        return {kInvalidParameter, ""};
    double s = std::trunc(std::strtod(v, nullptr));
    if (!in_steps(s, kIris))
        return {kOutOfBounds, ""};
    std::string step = std::to_string(static_cast<int>(s));
    if (stored(step_key) != step)
        nvram_set(step_key, step.c_str());
    if (night_active() == for_night)
        lens.move(kIris, static_cast<int>(s));
    return {kOk, ""};
}
SetOutcome set_dayiris(const Lens &l) { return set_time_of_day_iris(l, kDayIrisKey, false); }
SetOutcome set_nightiris(const Lens &l) { return set_time_of_day_iris(l, kNightIrisKey, true); }

SetOutcome set_iris_type(const Lens &)
{
    const char *v = get_cgi("iris_type");
    if (!v || (std::strcmp(v, "0") != 0 && std::strcmp(v, "1") != 0))
        return {kInvalidParameter, ""};
    const char *word = v[0] == '1' ? "yes" : "no";
    nvram_set("ImageSource.I0.IrisControl.Enabled", word);
    g_F_n_IrisControlEnable(word);
    return {kOk, ""};
}

SetOutcome set_lens_speed(const Lens &)
{
    const char *v = get_cgi("lens_speed");
    if (!v)
        return {kInvalidParameter, ""};  // nothing to store
    nvram_set("Motor.Lens.Speed", v);
    return {kOk, ""};
}

std::string get_zoom_boundary(const Lens &)
{
    return "<boundaryMaxZoom>3</boundaryMaxZoom><boundaryMinZoom>0</boundaryMinZoom>";
}
std::string get_zoom_mag(const Lens &l)
{
    return magnification_element("zoomMag", magnification_of(l.refreshed(kZoom)));
}
std::string get_zoom_step_boundary(const Lens &)
{
    return element("zoomMaxStep", stored(kZoom.total_key)) + "<zoomMinStep>0</zoomMinStep>";
}
std::string get_zoom_step(const Lens &l)
{
    l.refreshed(kZoom);
    return element("zoomStep", stored(kZoom.position_key));
}
std::string get_focus_boundary(const Lens &)
{
    return element("boundaryMaxFocus", stored(kFocus.total_key)) + "<boundaryMinFocus>1</boundaryMinFocus>";
}
std::string get_focus_step(const Lens &l)
{
    l.refreshed(kFocus);
    return element("focusStep", stored(kFocus.position_key));
}
std::string get_focus_type(const Lens &)
{
    return element("focusType", focus_type());
}
std::string get_zoom_accuracy(const Lens &)
{
    return "<zoomMinMovement>0.09</zoomMinMovement><zoomPrecision>0.09</zoomPrecision>";
}
std::string get_zoom_step_accuracy(const Lens &)
{
    return "<zoomMinMovementStep>1</zoomMinMovementStep><zoomPrecisionStep>1</zoomPrecisionStep>";
}
std::string get_focus_accuracy(const Lens &)
{
    return "<focusMinMovementStep>1</focusMinMovementStep><focusPrecisionStep>1</focusPrecisionStep>";
}
std::string get_home_zoom_mag(const Lens &)
{
    std::string home = stored("Motor.Zoom.Home");
    return home.empty() ? "<homeZoomMag>1</homeZoomMag>"
                        : magnification_element("homeZoomMag", magnification_of(ptz_number(home.c_str())));
}
std::string get_home_zoom_step(const Lens &)
{
    std::string home = stored("Motor.Zoom.Home");
    return element("homeZoomStep", home.empty() ? "0" : home);
}
std::string get_home_focus_step(const Lens &)
{
    std::string home = stored("Motor.Focus.Home");
    return element("homeFocusStep", home.empty() ? "0" : home);
}
std::string get_home_focus_type(const Lens &)
{
    return element("homeFocusType", focus_type());
}
std::string get_iris_step(const Lens &l)
{
    l.refreshed(kIris);
    return element("irisStep", stored(kIris.position_key));
}
// The iris step of the time of day now in force is the motor's position, which is then kept as
// that time's step; the other time's step is the stored one, read from the motor once when empty.
std::string time_of_day_iris_step(const Lens &lens, const char *name, const char *step_key, bool for_night)
{
    if (night_active() == for_night) {
        lens.refreshed(kIris);
        std::string position = stored(kIris.position_key);
        std::string reply = element(name, position);
        nvram_set(step_key, position.c_str());
        return reply;
    }
    if (stored(step_key).empty()) {
        lens.refreshed(kIris);
        nvram_set(step_key, stored(kIris.position_key).c_str());
    }
    return element(name, stored(step_key));
}
std::string get_dayiris_step(const Lens &l)
{
    return time_of_day_iris_step(l, "dayirisStep", kDayIrisKey, false);
}
std::string get_nightiris_step(const Lens &l)
{
    return time_of_day_iris_step(l, "nightirisStep", kNightIrisKey, true);
}
std::string get_lens_speed(const Lens &)
{
    return element("lensSpeed", stored("Motor.Lens.Speed"));
}

// The 30 commands: a set command answers a result code and the element of what it set, a get
// command the elements it reads.
struct LensCommandRow {
    const char *word;
    SetOutcome (*set)(const Lens &);
    std::string (*get)(const Lens &);
};
const LensCommandRow kCommands[] = {
    {"get_zoom_boundary", nullptr, get_zoom_boundary},
    {"get_zoom_mag", nullptr, get_zoom_mag},
    {"get_zoom_step_boundary", nullptr, get_zoom_step_boundary},
    {"get_zoom_step", nullptr, get_zoom_step},
    {"get_focus_boundary", nullptr, get_focus_boundary},
    {"get_focus_step", nullptr, get_focus_step},
    {"get_focus_type", nullptr, get_focus_type},
    {"get_zoom_accuracy", nullptr, get_zoom_accuracy},
    {"get_zoom_step_accuracy", nullptr, get_zoom_step_accuracy},
    {"get_focus_accuracy", nullptr, get_focus_accuracy},
    {"get_home_zoom_mag", nullptr, get_home_zoom_mag},
    {"get_home_zoom_step", nullptr, get_home_zoom_step},
    {"get_home_focus_step", nullptr, get_home_focus_step},
    {"get_home_focus_type", nullptr, get_home_focus_type},
    {"set_zoom", set_zoom, nullptr},
    {"set_relative_zoom", set_relative_zoom, nullptr},
    {"set_zoom_step", set_zoom_step, nullptr},
    {"set_relative_zoom_step", set_relative_zoom_step, nullptr},
    {"set_focus", set_focus, nullptr},
    {"set_relative_focus_step", set_relative_focus_step, nullptr},
    {"set_focus_type", set_focus_type, nullptr},
    {"set_iris", set_iris, nullptr},
    {"set_dayiris", set_dayiris, nullptr},
    {"set_nightiris", set_nightiris, nullptr},
    {"set_iris_type", set_iris_type, nullptr},
    {"get_iris_step", nullptr, get_iris_step},
    {"get_dayiris_step", nullptr, get_dayiris_step},
    {"get_nightiris_step", nullptr, get_nightiris_step},
    {"get_lens_speed", nullptr, get_lens_speed},
    {"set_lens_speed", set_lens_speed, nullptr},
};

const LensCommandRow *command_row(const char *word)
{
    for (const LensCommandRow &row : kCommands)
        if (word && strcasecmp(word, row.word) == 0)
            return &row;
    return nullptr;
}

// Every command of a request goes to one channel: the lens's "1" when port 0 has no driver or
// the lens drives the zoom, else port 0.
const char *lens_channel()
{
    std::string ser0 = stored("PTZ.SerDrivers.Ser0Driver");
    if (ser0.empty() || strcasecmp(ser0.c_str(), "none") == 0 || stored_is("Properties.PTZ1.Zoom", "yes"))
        return "1";
    return "0";
}

}  // namespace

extern "C" {

double g_F_d_ConvertStepToMagnification(int step)
{
    float total = static_cast<float>(stored_int("Motor.Zoom.TotalCount"));
    if (total < 1)
        return 0;
    float q = static_cast<float>(3LL * step) / total;
    float m = (q + q) / 3.0f + 1.0f;
    return m;
}

int g_F_n_ConvertMagnificationToStep(float magnification)
{
    int total = stored_int("Motor.Zoom.TotalCount");
    if (total < 1)
        return 0;
    float product = ((magnification - 1.0f) * 3.0f) * static_cast<float>(total);
    if (!(product > static_cast<float>(INT_MIN) && product < static_cast<float>(INT_MAX)))
        return 0;  // no step of the lens
    return static_cast<int>(product) / 6;
}

int g_F_n_QELTPTDCCGIIn(const char *method, const char *url, httpd_fd *conn, const char *, int content_length)
{
    bool second_flavour = url && std::strstr(url, "ptdc.cgi");
    int result = cgi_in(method, url, conn, content_length, second_flavour ? "ptdc.cgi" : "ptzdc.cgi");
    if (result != CGI_DONE)
        return result;
    if (command_row(get_cgi("command")))
        return CGI_DONE;
    init_cgi(nullptr);
    return CGI_BAD_COMMAND;
}

void g_S_QELTPTDCCGIOut(const char * /*path*/, httpd_fd *conn)
{
    if (!getparam_result) {
        sys_log(LOG_ERR, "ptzdc.cgi : getparam_result fail");
        init_cgi(nullptr);
        return;
    }
    const LensCommandRow *row = command_row(get_cgi("command"));
    if (!row) {
        init_cgi(nullptr);
        return;
    }
    Lens lens(lens_channel());
    std::string reply = kXmlHead;
    if (row->set) {
        SetOutcome outcome = row->set(lens);
        reply += "<result><code>" + std::string(outcome.code) + "</code></result><config>" + outcome.element;
    } else {
        reply += "<config>" + row->get(lens);
    }
    reply += "</config></root>\n\r\n";

    std::memset(getparam_result, 0, GETPARAM_RESULT_SIZE);
    size_t n = std::min(reply.size(), static_cast<size_t>(GETPARAM_RESULT_SIZE - 1));
    std::memcpy(getparam_result, reply.data(), n);
    if (conn)
        write_with_timeout(conn->fd, getparam_result, static_cast<int>(n), kReplyTimeoutMs);
    if (row->set)
        parameter_change_handler(nullptr);
    init_cgi(nullptr);
}

}  // extern "C"

}  // namespace camcgi
