#include "kirop/image_extra_cgis.h"

#include "core/template_engine.h"
#include "kirop/cgi_pattern.h"
#include "kirop/whole_numbers.h"
#include "platform/nvram.h"
#include "settings/applier_text.h"
#include "settings/dynamic_params.h"
#include "settings/param_queue.h"
#include "settings/pipeline.h"
#include "settings/rotation.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace camcgi {

namespace {
constexpr int kViewWidth = 640;
constexpr long kMinSide = 50;
constexpr long kScale = 9999;
constexpr long long kThresholdMax = 1000000000LL;  // both units then fit the stored "%d"
constexpr ViewRect kNewMask{0, 0, 50, 50};

int view_height()
{
    return stored_is("ImageSource.I0.Video.AspectRatio", "4:3") ? 480 : 360;
}

std::string mask_key(int m, const char *field)
{
    return "PrivacyMask.M" + std::to_string(m) + "." + field;
}

std::string position_key(int m)
{
    return "DPrivacyMask.M" + std::to_string(m) + ".VPosition";
}

bool mask_exists(int m)
{
    return !nvram_safe_get("%s", mask_key(m, "Name").c_str()).empty();
}

// Where the sensor's largest picture lies in the view.
struct PictureInView {
    int width = 0, height = 0, x = 0, y = 0;
};

PictureInView picture_in_view()
{
    int w = 0, h = 0;
    std::string max = nvram_safe_get("Properties.Image.SupportMaxResolution");
    size_t cut = max.find('x');
    if (cut != std::string::npos) {
        std::optional<long> mw = whole_number_in(max.substr(0, cut).c_str(), 1, 1000000);
        std::optional<long> mh = whole_number_in(max.substr(cut + 1).c_str(), 1, 1000000);
        if (mw && mh) {
            w = static_cast<int>(*mw);
            h = static_cast<int>(*mh);
        }
    }
    PictureInView p;
    g_S_GetSizeOffset(w, h, kViewWidth, view_height(), &p.width, &p.height, &p.x, &p.y);
    return p;
}

// The rectangle with its sides raised to the least size, when it lies within the picture.
std::optional<ViewRect> within_picture(ViewRect r, const PictureInView &p)
{
    r.w = std::max(r.w, kMinSide);
    r.h = std::max(r.h, kMinSide);
    if (r.x > p.width || r.y > p.height || r.x + r.w > p.width || r.y + r.h > p.height)
        return std::nullopt;
    return r;
}

std::string position_text(const ViewRect &r)
{
    return std::to_string(r.x) + "," + std::to_string(r.y) + "," + std::to_string(r.w) + "," + std::to_string(r.h);
}

// The mask's picture coordinates of a view rectangle queued; nothing when there is no picture
// or a value falls outside the 0..9999 scale.
void queue_mask_area(int m, const ViewRect &r, const PictureInView &p)
{
    if (p.width <= 0 || p.height <= 0)
        return;
    int left = static_cast<int>(r.x + p.x), top = static_cast<int>(r.y + p.y);
    int right = static_cast<int>(r.x + p.x + r.w), bottom = static_cast<int>(r.y + p.y + r.h);
    g_F_n_HandleWinRotate(1, p.width, p.height, &left, &top, &right, &bottom);
    long long scaled[4] = {static_cast<long long>(left) * kScale / p.width, static_cast<long long>(top) * kScale / p.height,
                           static_cast<long long>(right) * kScale / p.width,
                           static_cast<long long>(bottom) * kScale / p.height};
    for (long long v : scaled)
        if (v < 0 || v > kScale)
            return;
    const char *fields[4] = {"Left", "Top", "Right", "Bottom"};
    for (int k = 0; k < 4; ++k)
        g_S_AddIntParam(mask_key(m, fields[k]).c_str(), static_cast<int>(scaled[k]));
}

// The view rectangle of a mask stored without one, from its picture coordinates.
std::string derived_position(int m)
{
    auto stored = [&](const char *field) { return std::atoi(nvram_safe_get("%s", mask_key(m, field).c_str()).c_str()); };
    int l = g_F_n_ConvertPrivacyMaskXToView(stored("Left")), t = g_F_n_ConvertPrivacyMaskYToView(stored("Top"));
    int r = g_F_n_ConvertPrivacyMaskXToView(stored("Right")), b = g_F_n_ConvertPrivacyMaskYToView(stored("Bottom"));
    ViewRect v{l, t, (r - l) / 16 * 16, (b - t) / 16 * 16};
    return position_text(v);
}

void apply_mask_request(int i, const PictureInView &picture)
{
    int m = i - 1;
    std::string n = std::to_string(i);
    const char *enable = get_cgi(("enable" + n).c_str());
    const char *area = get_cgi(("area" + n).c_str());
    bool exists = mask_exists(m);
    std::optional<ViewRect> rect;
    if (same_nocase(enable, "yes") && !exists) {
        std::optional<ViewRect> kept = view_rect(nvram_safe_get("%s", position_key(m).c_str()).c_str());
        rect = kept ? within_picture(*kept, picture) : std::nullopt;
        if (!rect)
            rect = kNewMask;
        g_S_AddStrParam(mask_key(m, "Name").c_str(), ("M" + std::to_string(m)).c_str());
        g_S_AddStrParam(mask_key(m, "Effect").c_str(), "opaque");
        g_S_AddStrParam(mask_key(m, "Level").c_str(), "0");
        g_S_AddStrParam(mask_key(m, "CellSize").c_str(), "8x8");
        exists = true;
    } else if (same_nocase(enable, "no") && exists) {
        remove_dynamic_param(("PrivacyMask.M" + std::to_string(m)).c_str());
        update_www("asp/var.js", 0);
        exists = false;
    }
    if (area && std::strchr(area, ',')) {
        if (std::optional<ViewRect> asked = view_rect(area))
            if (std::optional<ViewRect> taken = within_picture(*asked, picture))
                rect = taken;
    }
    if (!rect)
        return;
    if (exists)
        queue_mask_area(m, *rect, picture);
    nvram_set(position_key(m).c_str(), position_text(*rect).c_str());
}
}  // namespace

std::optional<ViewRect> view_rect(const char *text)
{
    if (!text)
        return std::nullopt;
    std::string t = text;
    long v[4];
    size_t start = 0;
    for (int k = 0; k < 4; ++k) {
        size_t end = t.find(',', start);
        if ((k < 3) == (end == std::string::npos))
            return std::nullopt;  // three commas, no more, no fewer
        std::optional<long> n = whole_number(t.substr(start, end == std::string::npos ? std::string::npos : end - start).c_str());
        if (!n)
            return std::nullopt;
        v[k] = *n;
        start = end + 1;
    }
    return ViewRect{v[0], v[1], v[2], v[3]};
}

std::optional<Threshold> threshold_in(const char *text, bool fahrenheit)
{
    std::optional<long> v = whole_number(text);
    if (!v || *v > kThresholdMax)
        return std::nullopt;
    long long n = *v;
    // Integer steps of 1.8 (18/10) truncate toward zero as the real ones do.
    if (fahrenheit)
        return Threshold{(n - 32) * 10 / 18, n};
    return Threshold{n, n * 18 / 10 + 32};
}

}  // namespace camcgi

using namespace camcgi;

extern "C" {

int g_F_n_PrivacyMaskInfoCGIIn(const char *, const char *, httpd_fd *, const char *, int)
{
    return CGI_DONE;
}

void g_S_PrivacyMaskInfoCGIOut(const char *, httpd_fd *conn)
{
    if (!kirop_output_start("privacymask_info.cgi"))
        return;
    KiropReply reply;
    reply.line("maxnum", nvram_safe_get("Properties.DynamicParam.MaxPrivacyMask"));
    reply.line("maxarea", std::to_string(kViewWidth) + "x" + std::to_string(view_height()));
    reply.send(conn);
    init_cgi(nullptr);
}

int g_F_n_PrivacyMaskCGIIn(const char *method, const char *url, httpd_fd *conn, const char *, int content_length)
{
    return kirop_parse(method, url, conn, content_length, "privacymask.cgi");
}

void g_S_PrivacyMaskCGIOut(const char *, httpd_fd *conn)
{
    int masks = std::atoi(nvram_safe_get("Properties.DynamicParam.MaxPrivacyMask").c_str());
    if (!kirop_output_start("privacymask.cgi"))
        return;
    kirop_begin_set();
    PictureInView picture = picture_in_view();
    for (int i = 1; i <= masks; ++i)
        apply_mask_request(i, picture);
    g_S_UpdateDynamicParam("PrivacyMask");
    page_reload();
    KiropReply reply;
    for (int i = 1; i <= masks; ++i) {
        int m = i - 1;
        std::string n = std::to_string(i);
        std::string position = nvram_safe_get("%s", position_key(m).c_str());
        if (mask_exists(m)) {
            if (position.empty()) {
                position = derived_position(m);
                nvram_set(position_key(m).c_str(), position.c_str());
            }
            reply.line("enable" + n, "yes");
        } else {
            reply.line("enable" + n, "no");
            if (position.empty())
                position = position_text(kNewMask);
        }
        reply.line("area" + n, position);
    }
    reply.send(conn);
    kirop_end();
}

int g_F_n_ThermalDetectionCGIIn(const char *method, const char *url, httpd_fd *conn, const char *, int content_length)
{
    if (!stored_is("Properties.TemperatureSensor.TemperatureSensor", "yes"))
        return CGI_BAD_COMMAND;
    return kirop_parse(method, url, conn, content_length, "thermal_detection.cgi");
}

void g_S_ThermalDetectionCGIOut(const char *, httpd_fd *conn)
{
    if (!kirop_output_start("thermal_detection.cgi"))
        return;
    const char *enable = get_cgi("enable");
    if (same_nocase(enable, "yes") || same_nocase(enable, "no"))
        nvram_set("Temperature.Detection.Enable", enable);
    for (auto [field, key] : {std::pair{"high_detect", "Temperature.Detection.HighDetect"},
                              std::pair{"low_detect", "Temperature.Detection.LowDetect"}}) {
        const char *v = get_cgi(field);
        if (same_nocase(v, "on") || same_nocase(v, "off"))
            nvram_set(key, same_nocase(v, "on") ? "yes" : "no");
    }
    const char *unit = get_cgi("unit");
    if (same_nocase(unit, "C") || same_nocase(unit, "F"))
        nvram_set("Temperature.Detection.Unit", same_nocase(unit, "C") ? "0" : "1");
    bool celsius = stored_is("Temperature.Detection.Unit", "0");
    for (auto [field, c_key, f_key] :
         {std::tuple{"high_threshold", "Temperature.Detection.HighThreshold", "Temperature.Detection.HighThresholdF"},
          std::tuple{"low_threshold", "Temperature.Detection.LowThreshold", "Temperature.Detection.LowThresholdF"}}) {
        std::optional<Threshold> t = threshold_in(get_cgi(field), !celsius);
        if (!t || t->celsius <= 0)
            continue;  // at or below 0 °C is not an alarm threshold
        nvram_set(c_key, std::to_string(t->celsius).c_str());
        nvram_set(f_key, std::to_string(t->fahrenheit).c_str());
    }
    auto on_off = [](const char *key) { return stored_is(key, "yes") ? "on" : "off"; };
    KiropReply reply;
    reply.line("enable", nvram_safe_get("Temperature.Detection.Enable"));
    reply.line("high_detect", on_off("Temperature.Detection.HighDetect"));
    reply.line("low_detect", on_off("Temperature.Detection.LowDetect"));
    reply.line("high_threshold", nvram_safe_get(celsius ? "Temperature.Detection.HighThreshold"
                                                        : "Temperature.Detection.HighThresholdF"));
    reply.line("low_threshold", nvram_safe_get(celsius ? "Temperature.Detection.LowThreshold"
                                                       : "Temperature.Detection.LowThresholdF"));
    reply.line("unit", celsius ? "C" : "F");
    reply.send(conn);
    init_cgi(nullptr);
}

int g_F_n_IRIllDistCGIIn(const char *method, const char *url, httpd_fd *conn, const char *, int content_length)
{
    return kirop_parse(method, url, conn, content_length, "ir_ill_dist.cgi");
}

void g_S_IRIllDistCGIOut(const char *, httpd_fd *conn)
{
    if (!kirop_output_start("ir_ill_dist.cgi"))
        return;
    kirop_begin_set();
    if (std::optional<long> v = whole_number_in(get_cgi("illdistance"), 1, 10)) {
        g_S_AddIntParam("IR.Strength", static_cast<int>(*v * 10));
        kirop_apply_set();
    }
    long strength = std::atol(nvram_safe_get("IR.Strength").c_str());
    KiropReply reply;
    reply.line("illdistance", std::to_string((strength + 9) / 10));
    reply.line("illdistance_list", "1...10");
    reply.send(conn);
    kirop_end();
}

}  // extern "C"
