#include "camera/image_defaults.h"

#include "camera/ptz_commands.h"
#include "core/template_engine.h"
#include "platform/command_runner.h"
#include "platform/message.h"
#include "platform/nvram.h"
#include "platform/reboot.h"
#include "platform/timed_io.h"
#include "settings/applier_text.h"
#include "settings/handler_common.h"
#include "settings/param_cgis.h"
#include "settings/pipe_commands.h"
#include "settings/rotation.h"

#include <cstdlib>
#include <cstring>
#include <string>

namespace camcgi {

namespace {

constexpr int kAnswerTimeoutMs = 500;

int rotation()
{
    return std::atoi(nvram_safe_get("Image.I0.Appearance.Rotation").c_str());
}

// The request's fields, and a refusal when its "redirect" names a page the caller may not have.
int parse_request(const char *method, const char *url, httpd_fd *conn, const char *authorization,
                  int content_length, const char *name)
{
    return check_redirect_page(cgi_in(method, url, conn, content_length, name), url, conn, authorization);
}

void write_text(httpd_fd *conn, const char *text)
{
    if (conn)
        write_with_timeout(conn->fd, text, static_cast<int>(std::strlen(text)), kAnswerTimeoutMs);
}

// "OK" without a "redirect"; the page it names; nothing for any other value. The key table is cleared.
void answer(httpd_fd *conn)
{
    const char *redirect = get_cgi("redirect");
    if (!redirect)
        write_text(conn, "OK\r\n");
    else
        send_redirect_page(conn, redirect);
    init_cgi(nullptr);
}

}  // namespace

extern "C" {

int image_default_cgi_in(const char *method, const char *url, httpd_fd *conn, const char *authorization,
                         int content_length)
{
    const int old_rotation = rotation();
    const std::string old_local_output = nvram_safe_get("ImageSource.I0.Sensor.LocalOutput");
    set_image_default();
    const bool local_output_changed = nvram_safe_get("ImageSource.I0.Sensor.LocalOutput") != old_local_output &&
                                      stored_is("Properties.VideoOut.VideoOut", "yes");
    bool changed = false;
    if (stored_is("Properties.Image.FlipRotation", "0,90")) {
        update_www("asp/view.asp", 0);
        changed = true;
    }
    const int new_rotation = rotation();
    int rotated = g_F_nRotatePrivacymask(new_rotation, old_rotation) + g_F_nRotateMotion(new_rotation, old_rotation) +
                  g_F_nRotateAOI(new_rotation, old_rotation) + g_F_nRotateROI(new_rotation, old_rotation);
    changed = changed || rotated > 0;
    run_command("sensors_control initialize_basic_setting");
    if (stored_is("Properties.ImageSource.De-Noise", "yes") || local_output_changed || changed)
        send_stream_command(StreamPipeCommand::reconfig);
    send_gpio_command(GpioPipeCommand::reconfig);
    SLEEP(1, 0);
    if (stored_is("Properties.ImageSource.PhotoSensor", "yes") && stored_is("ImageSource.I0.DayNight.PhotoSensorMode", "on")) {
        send_gpio_ctrl(GpioCtrlCommand::PhotoSensorMode, true);
        SLEEP(1, 0);
    }
    trigger_icr(nvram_safe_get("ImageSource.I0.DayNight.ICR").c_str());
    trigger_ir(nvram_safe_get("ImageSource.I0.DayNight.IrCutFilter").c_str());
    trigger_imgctrl(nvram_safe_get("ImageSource.I0.DayNight.ImgCtrl").c_str());
    if (stored_is("Properties.PTZ.Rotation", "0,90,180,270"))
        ptz_camera_reverse(nvram_safe_get("Properties.ImageSource.FlipDisable").c_str(),
                           nvram_safe_get("Properties.ImageSource.MirrorDisable").c_str());
    return parse_request(method, url, conn, authorization, content_length, "image_default.cgi");
}

void image_default_cgi_out(const char *, httpd_fd *conn)
{
    answer(conn);
}

int pemurivadefault_cgi_in(const char *method, const char *url, httpd_fd *conn, const char *authorization,
                           int content_length)
{
    if (!platform_is(nvram_safe_get("Properties.Firmware.SoftwareVersion"), "6.S")) {
        // Only the analytics platform has the add-on; a 204 carries no body.
        if (conn)
            my_send_headers(conn->fd, 204, "No Content", nullptr, nullptr, 0);
        return CGI_INVALID;
    }
    return parse_request(method, url, conn, authorization, content_length, "pemurivadefault.cgi");
}

void pemurivadefault_cgi_out(const char *, httpd_fd *conn)
{
    const char *type = get_cgi("type");
    if (!type) {
        write_text(conn, "Fail\r\n");  // nothing named, nothing restored
        init_cgi(nullptr);
        return;
    }
    set_pemuriva_default(type);
    if (same_nocase(type, "dis"))
        send_stream_command(StreamPipeCommand::reconfig);
    g_S_VARestart();
    answer(conn);
}

}  // extern "C"

}  // namespace camcgi
