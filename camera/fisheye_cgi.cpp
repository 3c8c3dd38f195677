// fisheyectrl.cgi: hands each request to the dewarp engine of the platform; the information
// reply, the follow-profile copy of windows and the profile defaults of a mount change.
#include "camera/fisheye.h"

#include "core/escape.h"
#include "platform/nvram.h"
#include "platform/timed_io.h"
#include "settings/handler_common.h"
#include "settings/pipe_commands.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <strings.h>

namespace camcgi {

namespace {

constexpr int kInfoTimeoutMs = 1000;

// The calibration keys, in the order of the reply's elements.
const char *const kCalibrationKeys[] = {"width", "height", "p1", "p2", "p3", "p4", "center_x",
                                        "center_y", "radius", "pixelSize", "ceiling"};

std::string firmware()
{
    return nvram_safe_get("Properties.Firmware.SoftwareVersion");
}

bool profile_mode_is(const char *mode)
{
    return strcasecmp(nvram_safe_get("Properties.Image.ProfileMode").c_str(), mode) == 0;
}

struct ProfileDefault {
    const char *fec_key;
    const char *resolution_key;
    const char *resolution;
};

// Profile 0 is the default stream, whose keys carry no number.
const ProfileDefault kM3CDefaults[] = {
    {"Image.I0.Appearance.Fec", "Image.I0.Appearance.Resolution", "1920x1920"},
    {"Image.I0.Appearance1.Fec", "Image.I0.Appearance1.Resolution", "1920x1920"},
    {"Image.I0.Appearance2.Fec", "Image.I0.Appearance2.Resolution", "640x640"},
    {"Image.I0.Appearance3.Fec", "Image.I0.Appearance3.Resolution", "320x320"},
};
const ProfileDefault kHI3519Defaults[] = {
    {"Image.I0.Appearance.Fec", "Image.I0.Appearance.Resolution", "3000x3000"},
    {"Image.I0.Appearance1.Fec", "Image.I0.Appearance1.Resolution", "3000x3000"},
    {"Image.I0.Appearance2.Fec", "Image.I0.Appearance2.Resolution", "640x640"},
    {"Image.I0.Appearance3.Fec", "Image.I0.Appearance3.Resolution", "3000x3000"},
    {"Image.I0.Appearance4.Fec", "Image.I0.Appearance4.Resolution", "640x640"},
};

template <size_t N>
int store_defaults(const ProfileDefault (&rows)[N])
{
    int rc = 0;
    for (const ProfileDefault &row : rows) {
        nvram_set(row.fec_key, "1O");
        rc = nvram_set(row.resolution_key, row.resolution);
    }
    return rc;
}

}  // namespace

std::string profile_display_mode(int profile)
{
    return nvram_safe_get("Image.I0.Appearance%d.Fec", profile);
}

void announce_fisheye_windows()
{
    send_stream_command(StreamPipeCommand::reconfig);
}

std::optional<std::string> profile_windows(const char *profile)
{
    std::optional<int> p = fisheye_profile_number(profile);
    if (!p)
        return std::nullopt;
    return nvram_safe_get("Fisheye.F%d.Pos", *p);
}

int store_profile_windows(const char *profile, const char *follow_profile,
                          const std::function<std::string(const std::string &mode)> &text_for)
{
    std::optional<int> p = fisheye_profile_number(profile);
    if (!p)
        return -1;
    std::string mode = profile_display_mode(*p);
    std::string text = text_for(mode);
    nvram_set(("Fisheye.F" + std::to_string(*p) + ".Pos").c_str(), text.c_str());
    if (!follow_profile)
        return 0;
    std::optional<int> follow = fisheye_profile_number(follow_profile);
    std::string follow_mode = follow ? profile_display_mode(*follow) : std::string();
    if (follow_mode.empty()) {
        printf("FollowProfile setting error.\n");
        return 0;
    }
    if (strcasecmp(follow_mode.c_str(), mode.c_str()) != 0) {
        printf("FollowProfile FisheyeMode is not match.\n");
        return 0;
    }
    nvram_set(("Fisheye.F" + std::to_string(*follow) + ".Pos").c_str(), text.c_str());
    return 0;
}

void store_profile_setting(int profile, const char *name, const char *value)
{
    nvram_set(("Image.I0.Appearance" + std::to_string(profile) + "." + name).c_str(), value);
    if (profile == 1)
        nvram_set((std::string("Image.I0.Appearance.") + name).c_str(), value);
}

void wall_panoramas_to_one(int last, const char *window)
{
    for (int n = 1; n <= last; ++n) {
        if (dewarp_mode_of(profile_display_mode(n)) != FisheyeDewarpMode::k2P)
            continue;
        store_profile_setting(n, "Fec", "1P");
        nvram_set(("Fisheye.F" + std::to_string(n) + ".Pos").c_str(), window);
    }
}

void write_fisheye_info(int socket)
{
    std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><fisheye><profile>";
    for (const char *name : kCalibrationKeys) {
        std::string value = escape_html(nvram_safe_get("Fisheye.%s", name));
        text.append("<").append(name).append(">").append(value).append("</").append(name).append(">");
    }
    text += "</profile></fisheye>";
    write_with_timeout(socket, text.data(), static_cast<int>(text.size()), kInfoTimeoutMs);
    printf("%s", text.c_str());
}

extern "C" {

int fisheyectrl_cgi_in(const char *method, const char *url, httpd_fd *conn, const char *, int content_length)
{
    printf("%s\n", url ? url : "");
    return cgi_in(method, url, conn, content_length, "fisheyectrl.cgi");
}

void fisheyectrl_cgi_out(const char *, httpd_fd *conn)
{
    int socket = conn ? conn->fd : -1;
    const char *profile = get_cgi("Profile");
    const char *window = get_cgi("Window");
    const char *mount = get_cgi("Position");
    const char *mode = get_cgi("DisplayMode");
    const char *move = get_cgi("Move");
    const char *goto_name = get_cgi("gotopresetname");
    const char *goto_no = get_cgi("gotopresetno");
    const char *set_name = get_cgi("setpresetname");
    const char *set_no = get_cgi("setpresetno");
    const char *remove_name = get_cgi("removepresetname");
    const char *remove_no = get_cgi("removepresetno");
    const char *speed = get_cgi("Speed");
    const char *action = get_cgi("action");
    const char *follow = get_cgi("FollowProfile");
    const char *goto_position = get_cgi("Goto");
    std::string version = firmware();
    if (platform_is(version, "6.X"))
        g_F_n_FisheyeCtrlM3C(socket, profile, window, mount, mode, move, goto_name, goto_no, set_name, set_no,
                             remove_name, remove_no, speed, action, follow, goto_position);
    else if (platform_is(version, "8.M"))
        g_F_n_FisheyeCtrlHI3519(socket, profile, window, mount, mode, move, goto_name, goto_no, set_name, set_no,
                                remove_name, remove_no, speed, action, follow, goto_position);
    else
        g_F_n_FisheyeCtrlAVS7201(socket, window, mount, mode, move, goto_name, goto_no, set_name, set_no,
                                 remove_name, remove_no, speed, action);
    init_cgi(nullptr);
}

int g_F_n_SetFisheyeDefault(void)
{
    std::string version = firmware();
    if (platform_is(version, "6.X") && profile_mode_is("5 MEGA")) {
        store_defaults(kM3CDefaults);
        nvram_set("Fisheye.DisplayMode", "1O");
        nvram_set("Fisheye.Window", "0");
        return nvram_set("Fisheye.SupportWindow", "0");
    }
    if (platform_is(version, "8.M") && profile_mode_is("9 MEGA"))
        return store_defaults(kHI3519Defaults);
    return 0;
}

}  // extern "C"

}  // namespace camcgi
