#include "kirop/motion_cgi.h"

#include "kirop/cgi_pattern.h"
#include "platform/nvram.h"
#include "settings/applier_text.h"
#include "settings/param_queue.h"
#include "settings/pipeline.h"
#include "settings/profile_rules.h"

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

namespace camcgi {

namespace {
constexpr long long kScale = 9999;
constexpr int kMinWindow = 10;
constexpr size_t kNumberDigits = 9;  // an int holds every such number

// An unsigned decimal of digits only, at most max; nullopt for anything else.
std::optional<long long> unsigned_number(std::string_view text, long long max)
{
    if (text.empty() || text.size() > kNumberDigits || text.find_first_not_of("0123456789") != std::string_view::npos)
        return std::nullopt;
    long long n = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
    if (ec != std::errc() || end != text.data() + text.size() || n < 0 || n > max)
        return std::nullopt;
    return n;
}

long long stored_number(const std::string &key)
{
    return unsigned_number(nvram_safe_get("%s", key.c_str()), 999999999).value_or(0);
}

std::string mirror_key(int m, const char *field)
{
    return "Motion.DM" + std::to_string(m) + "." + field;
}

std::string window_key(int m, const char *field)
{
    return "Motion.M" + std::to_string(m) + "." + field;
}

// Written only when the text differs, letter case ignored.
void set_if_differs(const std::string &key, const std::string &value)
{
    if (!same_nocase(nvram_safe_get("%s", key.c_str()).c_str(), value.c_str()))
        nvram_set(key.c_str(), value.c_str());
}

void set_if_missing(const std::string &key, const std::string &value)
{
    if (!nvram_get("%s", key.c_str()))
        nvram_set(key.c_str(), value.c_str());
}

bool yes_or_no(const char *v)
{
    return same_nocase(v, "yes") || same_nocase(v, "no");
}

bool percent(const char *v)
{
    return v && unsigned_number(v, 100);
}

int max_motion()
{
    return std::atoi(nvram_safe_get("Properties.DynamicParam.MaxMotion").c_str());
}

// The queued entries freed, the change tags of earlier windows kept.
void clear_queue_entries() { empty_param_queue(); }

void set_mirror_defaults(int m)
{
    const MaxResolution &max = vg_tMaxResolution;
    set_if_missing(mirror_key(m, "Enabled"), "no");
    set_if_missing(mirror_key(m, "Sensitivity"), "90");
    set_if_missing(mirror_key(m, "ObjectSize"), "15");
    if (nvram_get("%s", mirror_key(m, "Mdw").c_str()))
        return;
    nvram_set(mirror_key(m, "Mdw").c_str(),
              ("0,0," + std::to_string(max.width * 1000LL / kScale) + "," + std::to_string(max.height * 1600LL / kScale))
                  .c_str());
    nvram_set(mirror_key(m, "Left").c_str(), "0");
    nvram_set(mirror_key(m, "Top").c_str(), "0");
    nvram_set(mirror_key(m, "Right").c_str(), "1000");
    nvram_set(mirror_key(m, "Bottom").c_str(), "1600");
}

// One window's request fields into its mirror, then the detector's group made or removed.
void configure_window(int i)
{
    const int m = i - 1;
    const std::string n = std::to_string(i);
    set_mirror_defaults(m);
    const char *enable = get_cgi(("enable" + n).c_str());
    const char *sensitivity = get_cgi(("sensitivity" + n).c_str());
    const char *percentage = get_cgi(("percentage" + n).c_str());
    const char *mdw = get_cgi(("mdw" + n).c_str());
    if (yes_or_no(enable))
        set_if_differs(mirror_key(m, "Enabled"), enable);
    if (percent(sensitivity))
        set_if_differs(mirror_key(m, "Sensitivity"), sensitivity);
    if (percent(percentage))
        set_if_differs(mirror_key(m, "ObjectSize"), percentage);
    int x, y, w, h;
    if (mdw && g_F_n_GetWindowParam(mdw, &x, &y, &w, &h)) {
        set_if_differs(mirror_key(m, "Mdw"), mdw);
        set_if_differs(mirror_key(m, "Left"), std::to_string(x));
        set_if_differs(mirror_key(m, "Top"), std::to_string(y));
        set_if_differs(mirror_key(m, "Right"), std::to_string(x + w));
        set_if_differs(mirror_key(m, "Bottom"), std::to_string(y + h));
    }
    if (stored_is(mirror_key(m, "Enabled").c_str(), "yes")) {
        clear_queue_entries();
        char name[16];
        std::snprintf(name, sizeof name, "Win%d", m);
        g_S_AddStrParam(window_key(m, "Name").c_str(), name);
        g_S_AddStrParam(window_key(m, "ImageSource").c_str(), "0");
        g_S_AddStrParam(window_key(m, "WindowType").c_str(), "include");
        g_S_AddStrParam(window_key(m, "Interval").c_str(), "1");
        for (const char *field : {"Sensitivity", "ObjectSize", "Left", "Top", "Right", "Bottom"})
            g_S_AddStrParam(window_key(m, field).c_str(), nvram_safe_get("%s", mirror_key(m, field).c_str()).c_str());
        g_S_UpdateDynamicParam("Motion");
        page_reload();
    } else if (nvram_get("%s", window_key(m, "Name").c_str())) {
        g_F_n_RemoveDynamicParam(("Motion.M" + std::to_string(m)).c_str());
    }
}

bool upper_hex(std::string_view mask)
{
    for (char c : mask)
        if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F')))
            return false;
    return true;
}
}  // namespace

extern "C" {

char *g_F_s_ConvertWindowParam(int left, int top, int right, int bottom, char *out)
{
    if (!out)
        return nullptr;
    const long long width = vg_tMaxResolution.width, height = vg_tMaxResolution.height;
    auto clamp = [](long long v, long long hi) { return v < 0 ? 0 : v > hi ? hi : v; };
    auto size = [](long long v, long long hi) { return v < kMinWindow ? (kMinWindow > hi ? hi : kMinWindow) : v > hi ? hi : v; };
    long long x = clamp(width * left / kScale, width);
    long long y = clamp(height * top / kScale, height);
    long long w = size(width * std::llabs(static_cast<long long>(right) - left) / kScale, width);
    long long h = size(height * std::llabs(static_cast<long long>(bottom) - top) / kScale, height);
    std::snprintf(out, kWindowTextSize, "%d,%d,%d,%d", static_cast<int>(x), static_cast<int>(y), static_cast<int>(w),
                  static_cast<int>(h));
    return out;
}

int g_F_n_GetWindowParam(const char *text, int *x, int *y, int *w, int *h)
{
    g_S_InititalMaxResolution();
    const long long width = vg_tMaxResolution.width, height = vg_tMaxResolution.height;
    if (!text || !x || !y || !w || !h || width <= 0 || height <= 0)
        return 0;  // no window fits a picture of unknown size
    std::string_view rest(text);
    if (rest.find(',') == std::string_view::npos)
        return 0;
    long long v[4];
    for (int i = 0; i < 4; ++i) {
        size_t comma = rest.find(',');
        if ((i < 3) != (comma != std::string_view::npos))
            return 0;  // not exactly four numbers
        std::optional<long long> n = unsigned_number(rest.substr(0, comma), 999999999);
        if (!n)
            return 0;
        v[i] = *n;
        rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
    }
    if (v[0] > width || v[1] > height || v[2] < kMinWindow || v[2] > width || v[3] < kMinWindow || v[3] > height ||
        v[0] + v[2] > width || v[1] + v[3] > height)
        return 0;
    *x = static_cast<int>(kScale * v[0] / width);
    *y = static_cast<int>(kScale * v[1] / height);
    *w = static_cast<int>(kScale * v[2] / width);
    *h = static_cast<int>(kScale * v[3] / height);
    return 1;
}

void g_S_SyncBlockMotion(void)
{
    for (int m = 0; m < max_motion(); ++m) {
        if (!nvram_get("%s", window_key(m, "Name").c_str())) {
            if (stored_is(mirror_key(m, "Enabled").c_str(), "yes"))
                nvram_set(mirror_key(m, "Enabled").c_str(), "no");
            continue;
        }
        set_if_differs(mirror_key(m, "Enabled"), "yes");
        set_if_differs(mirror_key(m, "Sensitivity"), nvram_safe_get("%s", window_key(m, "Sensitivity").c_str()));
        set_if_differs(mirror_key(m, "ObjectSize"), nvram_safe_get("%s", window_key(m, "ObjectSize").c_str()));
        bool moved = false;
        for (const char *side : {"Left", "Top", "Right", "Bottom"})
            moved = moved || nvram_safe_get("%s", window_key(m, side).c_str()) !=
                                 nvram_safe_get("%s", mirror_key(m, side).c_str());
        if (!moved)
            continue;
        long long side[4];
        int k = 0;
        for (const char *s : {"Left", "Top", "Right", "Bottom"})
            side[k++] = stored_number(window_key(m, s));
        char mdw[kWindowTextSize];
        g_F_s_ConvertWindowParam(static_cast<int>(side[0]), static_cast<int>(side[1]), static_cast<int>(side[2]),
                                 static_cast<int>(side[3]), mdw);
        set_if_differs(mirror_key(m, "Mdw"), mdw);
        for (const char *s : {"Left", "Top", "Right", "Bottom"})
            set_if_differs(mirror_key(m, s), nvram_safe_get("%s", window_key(m, s).c_str()));
    }
}

void g_S_HandleCellMotion(httpd_fd *conn)
{
    const char *enable = get_cgi("enable");
    const char *sensitivity = get_cgi("sensitivity");
    const char *percentage = get_cgi("percentage");
    const char *mask = get_cgi("mbmask");
    kirop_begin_set();
    if (percent(sensitivity))
        g_S_AddStrParam("Motion.Cell.Sensitivity", sensitivity);
    if (percent(percentage))
        g_S_AddStrParam("Motion.Cell.Percentage", percentage);
    if (yes_or_no(enable))
        g_S_AddStrParam("Motion.Cell.Enable", enable);
    // One hexadecimal digit covers four cells.
    const long long digits = stored_number("Motion.Cell.Columns") * stored_number("Motion.Cell.Rows") / 4;
    if (mask) {
        if (static_cast<long long>(std::strlen(mask)) == digits && upper_hex(mask))
            g_S_AddStrParam("Motion.Cell.Mask", mask);
    } else if (nvram_safe_get("Motion.Cell.Mask").empty() && digits < static_cast<long long>(kParamQueueValueSize)) {
        g_S_AddStrParam("Motion.Cell.Mask", std::string(static_cast<size_t>(digits), '0').c_str());
    }
    kirop_apply_set();
    KiropReply r;
    r.line("enable", nvram_safe_get("Motion.Cell.Enable"));
    r.line("mbmask", nvram_safe_get("Motion.Cell.Mask"));
    r.line("sensitivity", nvram_safe_get("Motion.Cell.Sensitivity"));
    r.line("percentage", nvram_safe_get("Motion.Cell.Percentage"));
    r.send(conn);
    kirop_end();
}

int g_F_n_MotionCGIIn(const char *method, const char *url, httpd_fd *conn, const char *, int content_length)
{
    if (!stored_is("Properties.Motion.Motion", "yes"))
        return CGI_BAD_COMMAND;
    return kirop_parse(method, url, conn, content_length, "motion.cgi");
}

void g_S_MotionCGIOut(const char *, httpd_fd *conn)
{
    if (!kirop_output_start("motion.cgi"))
        return;
    if (stored_is("Motion.Type", "cell")) {
        g_S_HandleCellMotion(conn);
        return;
    }
    g_S_InititalMaxResolution();
    g_S_SyncBlockMotion();
    const int windows = max_motion();
    const std::string area = std::to_string(vg_tMaxResolution.width) + "x" + std::to_string(vg_tMaxResolution.height);
    for (int i = 1; i <= windows; ++i)
        configure_window(i);
    clear_queue_entries();
    KiropReply r;
    r.line("totalnum", std::to_string(windows));
    r.line("maxarea", area);
    for (int i = 1; i <= windows; ++i) {
        const std::string n = std::to_string(i);
        r.line("sensitivity" + n, nvram_safe_get("%s", mirror_key(i - 1, "Sensitivity").c_str()));
        r.line("spercentage" + n, nvram_safe_get("%s", mirror_key(i - 1, "ObjectSize").c_str()));
        r.line("enable" + n, nvram_safe_get("%s", mirror_key(i - 1, "Enabled").c_str()));
        r.line("mdw" + n, nvram_safe_get("%s", mirror_key(i - 1, "Mdw").c_str()));
    }
    r.send(conn);
    kirop_end();
}

}  // extern "C"

}  // namespace camcgi
