// ptz.cgi and the PTZ configuration CGIs.
#include "camera/ptz_cgi.h"

#include "camera/ptz_channel.h"
#include "camera/ptz_commands.h"
#include "core/dispatch.h"
#include "core/escape.h"
#include "core/page_path.h"
#include "core/page_tree.h"
#include "core/template_engine.h"
#include "core/upload.h"
#include "platform/files.h"
#include "platform/firmware_package.h"
#include "platform/message.h"
#include "platform/nvram.h"
#include "platform/syslog.h"
#include "platform/timed_io.h"
#include "platform/validators.h"
#include "settings/applier_text.h"
#include "settings/dynamic_params.h"
#include "settings/pipe_commands.h"
#include "settings/pipeline.h"
#include "settings/set_buffers.h"

#include <cstdio>
#include <cstring>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <strings.h>

namespace camcgi {

namespace {

constexpr int kShortAnswerTimeoutMs = 500;
constexpr size_t kErrorTextMax = 255;
constexpr char kPtzFirmware[] = "/tmp/ptzfirmware.bin";

const char *field(const char *name, const char *absent = nullptr)
{
    const char *v = get_cgi(name);
    return v ? v : absent;
}

bool present(const char *name)
{
    return get_cgi(name) != nullptr;
}

bool ends_with(std::string_view text, std::string_view end)
{
    return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

// The page a "redirect" field asks for: a relative name inside the page tree that ends in
// ".html" or ".asp" before any "?"; nothing for "none" and for every other value.
std::optional<std::string> redirect_page(const char *redirect)
{
    if (!redirect || same_nocase(redirect, "none"))
        return std::nullopt;
    std::string_view r(redirect);
    std::string_view file = r.substr(0, r.find('?'));
    if (!(ends_with(file, ".html") || ends_with(file, ".asp")) || !page_path_confined(file))
        return std::nullopt;
    return normalised_request_path(file) + std::string(r.substr(file.size()));
}

// A page sent on the caller's behalf goes only to a caller whose level reaches its own row;
// otherwise the refusal is written before anything moves.
int check_redirect(int result, const char *url, httpd_fd *conn, const char *authorization)
{
    if (result != CGI_DONE || !conn)
        return result;
    std::optional<std::string> page = redirect_page(get_cgi("redirect"));
    if (!page)
        return result;
    int access = check_page_access(page->c_str(), url, conn, authorization);
    if (access == CGI_DONE)
        return result;
    init_cgi(nullptr);
    return access == CGI_FAIL ? CGI_INVALID : access;  // answered either way
}

void write_text(httpd_fd *conn, const std::string &text)
{
    if (conn && !text.empty())
        write_with_timeout(conn->fd, text.data(), static_cast<int>(text.size()), kShortAnswerTimeoutMs);
}

// The answer of both CGIs: without "redirect" the error text or "OK"; with a page that page;
// with any other redirect value no body.
void answer(httpd_fd *conn, const std::string &error_text)
{
    const char *redirect = get_cgi("redirect");
    if (!redirect) {
        write_text(conn, error_text.empty() ? "OK\r\n" : error_text);
        return;
    }
    if (std::optional<std::string> page = redirect_page(redirect); page && conn)
        do_file_with_thread(page->c_str(), conn);
}

// "<key> <value> is invalid\r\n" with the value HTML-escaped (the row answers text/html), the
// value cut so that the line keeps within its 255 characters.
std::string invalid_line(const char *key, const char *value)
{
    const std::string head = std::string(key) + " ", tail = " is invalid\r\n";
    std::string shown;
    for (const char *p = value; *p; ++p) {
        std::string piece = escape_html(std::string_view(p, 1));
        if (head.size() + shown.size() + piece.size() + tail.size() > kErrorTextMax)
            break;
        shown += piece;
    }
    return head + shown + tail;
}

// The preset step of ptz.cgi: the client hears of a refused number or name, in that order (the
// name's line replacing the number's); only a request without one moves.
void preset_step(const char *channel, const char *camera, const char *no_key, const char *name_key,
                 const char *log_line, int (*operation)(const char *, const char *, const char *, const char *),
                 std::string &error_text)
{
    sys_log(LOG_ERR, "%s", log_line);
    const char *number = get_cgi(no_key), *name = get_cgi(name_key);
    if (number && validate_presetno(number) == CGI_INVALID)
        error_text = invalid_line(no_key, number);
    if (name && validate_presetname(name) == CGI_INVALID)
        error_text = invalid_line(name_key, name);
    if (error_text.empty())
        operation(channel, camera, name, number);
}

// The channel of a ptz.cgi request: port 0 when asked for and configured, else channel 1 when
// its driver is set, else port 0.
const char *request_channel()
{
    if (same_nocase(field("interface", "0"), "0") && !stored_is("PTZ.SerDrivers.Ser0Driver", "none"))
        return "0";
    return stored_is("PTZ.SerDrivers.Ser1Driver", "none") ? "0" : "1";
}

// At most one of these runs per request, the first present.
void exclusive_step(const char *&channel, bool lens_zoom, bool lens_focus, const char *camera, std::string &error_text)
{
    if (present("autopan")) {
        g_F_n_PtzAutopan(channel, field("autopan"), field("speed", "50"));
    } else if (present("pattern")) {
        g_F_n_PtzPattern(channel, field("pattern"), field("patternnum"));
    } else if (present("vectorscan")) {
        g_F_n_PtzVector(channel, field("vectorscan"), field("vectorscannum"));
    } else if (present("tour")) {
        g_F_n_PtzTour(channel, field("tour"), field("tournum"));
    } else if (present("motiontrace")) {
        sys_log(LOG_ERR, "ptz.cgi: set motion_trace");
        nvram_set_no_modify_flag("MotionTracking.Enabled", same_nocase(field("motiontrace"), "on") ? "yes" : "no");
        send_stream_command(StreamPipeCommand::reconfig);
    } else if (present("continuouszoommove")) {
        if (lens_zoom)
            channel = "1";
        g_F_n_PtzGoContinuouszoommove(channel, field("continuouszoommove"));
    } else if (present("continuousfocusmove")) {
        if (lens_focus)
            channel = "1";
        g_F_n_PtzGoContinuousfocusmove(channel, field("continuousfocusmove"));
    } else if (present("continuousirismove")) {
        g_F_n_PtzGoContinuousirismove(channel, field("continuousirismove"));
    } else if (present("continuouspantiltmove")) {
        g_F_n_PtzGoContinuousPanTiltMove(channel, field("continuouspantiltmove"), ptz_number(field("imagerotation")));
    } else if (present("gotoserverpresetno") || present("gotoserverpresetname")) {
        preset_step(channel, camera, "gotoserverpresetno", "gotoserverpresetname",
                    "ptz.cgi: set gotoserverpresetname/gotoserverpresetno", g_F_n_PtzGoPreset, error_text);
    } else if (present("setserverpresetno") || present("setserverpresetname")) {
        preset_step(channel, camera, "setserverpresetno", "setserverpresetname",
                    "ptz.cgi: set setserverpresetname/setserverpresetno", g_F_n_PtzSetPreset, error_text);
    } else if (present("horizontal_reverse") || present("vertical_reverse")) {
        g_F_n_PtzCameraReverse(channel, field("vertical_reverse"), field("horizontal_reverse"));
    }
}

int parse_as(const char *method, const char *url, httpd_fd *conn, const char *authorization, int content_length,
             const char *name)
{
    return check_redirect(cgi_in(method, url, conn, content_length, name), url, conn, authorization);
}

}  // namespace

extern "C" {

int ptz_cgi_in(const char *method, const char *url, httpd_fd *conn, const char *authorization, int content_length)
{
    return parse_as(method, url, conn, authorization, content_length, "ptz.cgi");
}

void ptz_cgi_out(const char * /*path*/, httpd_fd *conn)
{
    std::string error_text;
    bool lens_zoom = stored_is("Properties.PTZ1.Zoom", "yes");
    bool lens_focus = stored_is("Properties.PTZ1.Focus", "yes");
    const char *channel = request_channel();
    const char *camera = field("camera", "");
    const char *rotation = field("imagerotation");

    g_F_n_PtzCgiInit(channel, field("move"));

    if (present("rawdata"))
        g_F_n_PtzSendRawdata(channel, field("rawdata"));
    if (present("speed"))
        g_F_n_PtzSetSpeed(channel, field("speed"));
    if (present("move"))
        g_F_nPtzMove(channel, camera, field("move"), field("speed", "50"), ptz_number(rotation));
    if (present("center"))
        g_F_n_PtzGoCenter(channel, field("center"), field("imagewidth"), field("imageheight"));
    if (present("rpan") || present("rtilt"))
        g_F_n_PtzGoRpt(channel, field("rpan"), field("rtilt"), rotation);
    if (present("pan") || present("tilt"))
        g_F_n_PtzGoPt(channel, field("pan"), field("tilt"), rotation);
    if (present("rzoom")) {
        if (lens_zoom)
            channel = "1";
        g_F_n_PtzGoRzoom(channel, field("rzoom"), field("speed"));
    }
    if (present("autoiris"))
        g_F_n_PtzAutoiris(channel, field("autoiris"));
    if (present("rfocus")) {
        if (lens_focus)
            channel = "1";
        g_F_n_PtzGoRfocus(channel, field("rfocus"), field("speed"));
    }
    if (present("riris"))
        g_F_n_PtzGoIiris(channel, field("riris"), field("speed", "50"));
    if (present("autofocus")) {
        if (lens_focus)
            channel = "1";
        g_F_n_PtzGoAutofocus(channel, field("autofocus"), field("speed"));
    }
    if (present("pushautofocus")) {
        if (lens_focus)
            channel = "1";
        g_F_n_PtzGoPushautofocus(channel, field("pushautofocus"), field("speed"));
    }

    exclusive_step(channel, lens_zoom, lens_focus, camera, error_text);

    if (present("updateirishomepos"))
        g_F_n_PtzUpdateIrisHomePos(channel);
    if (present("matrix_idx") && present("matrix_mon"))
        g_F_n_PtzSetMatrix(channel, field("matrix_idx"), field("matrix_mon"));
    if (present("iristype"))
        g_F_n_PtzSetIrisType(channel, field("iristype"));
    if (g_F_n_IsNumStr(field("tmpctrlmode")))
        g_F_n_PtzSetTempCtrlMode(channel, ptz_number(field("tmpctrlmode")));

    answer(conn, error_text);
    init_cgi(nullptr);
}

int ptzconfig_cgi_in(const char *method, const char *url, httpd_fd *conn, const char *authorization,
                     int content_length)
{
    const char *name = url && std::strstr(url, "ptzconfig.cgi") ? "ptzconfig.cgi" : "configptz.cgi";
    return parse_as(method, url, conn, authorization, content_length, name);
}

void ptzconfig_cgi_out(const char * /*path*/, httpd_fd *conn)
{
    const char *camera = field("camera", "");
    if (present("osdmenu"))
        ptz_osdmenu(field("osdmenu"));
    if (present("setserverpresetname") || present("setserverpresetno"))
        ptz_setpreset(camera, field("setserverpresetname"), field("setserverpresetno"));
    if (present("removeserverpresetname") || present("removeserverpresetno")) {
        int slot = find_preset(camera, field("removeserverpresetname"), field("removeserverpresetno"), nullptr, nullptr);
        if (slot >= 0)
            remove_dynamic_param(("PTZ.PresetPos.P" + std::to_string(slot)).c_str());
    }
    if (present("settourpreset")) {
        add_preset_to_tour(field("settourpreset"));
        update_www("asp/tour.asp", 0);
    }
    answer(conn, "");
    init_cgi(nullptr);
}

int ptzupdate_cgi_in(const char *method, const char *url, httpd_fd *conn, const char *, int content_length)
{
    printf("ptzupdate_cgi_in (method = %s, url = %s, content_length = %d)\n", method ? method : "",
           masked_url(url).c_str(), content_length);
    return cgi_file_in(method, url, conn, content_length);
}

void ptzupdate_cgi_out(const char * /*path*/, httpd_fd *conn)
{
    if (!param_cgi_response) {
        sys_log(LOG_ERR, "ptzupdate_cgi_out : param_cgi_response fail");
        return;
    }
    std::string_view file = uploaded_file(conn);
    std::span<const unsigned char> bytes(reinterpret_cast<const unsigned char *>(file.data()), file.size());
    size_t payload = file.size() > kSignatureTrailerSize ? file.size() - kSignatureTrailerSize : 0;
    size_t written = 0;
    // The device is flashed only with firmware signed for the camera.
    if (payload && signed_payload_verifies(bytes, payload)) {
        if (write_file_atomic(kPtzFirmware, file.substr(0, payload), 0600)) {
            written = payload;
            CameraSendMsg(PTZ_FIRMWARE_UPDATE, 0, 0, 0, 0, 0, 0);
        }
    } else {
        sys_log(LOG_ERR, "ptzupdate: the PTZ firmware is not signed for this camera");
    }
    printf("/tmp/ptzfirmware.bin %zu %zu\n", written, payload);
    add_param_cgi_response("[RESTORE_PARAM]");
    if (conn)
        do_redirect(conn->stream, param_cgi_response);
    release_upload(conn);
}

int ptzadmin_cgi_in(const char *method, const char *url, httpd_fd *conn, const char *, int content_length)
{
    return cgi_in(method, url, conn, content_length, "ptzadmin.cgi");
}

void ptzadmin_cgi_out(const char *, httpd_fd *)
{
    init_cgi(nullptr);
}

int ptzparam_cgi_in(const char *method, const char *url, httpd_fd *conn, const char *, int content_length)
{
    return cgi_in(method, url, conn, content_length, "ptzparam.cgi");
}

void ptzparam_cgi_out(const char *, httpd_fd *)
{
    init_cgi(nullptr);
}

int ptzqueue_cgi_in(const char *method, const char *url, httpd_fd *conn, const char *, int content_length)
{
    return cgi_in(method, url, conn, content_length, "ptzqueue.cgi");
}

void ptzqueue_cgi_out(const char *, httpd_fd *)
{
    init_cgi(nullptr);
}

}  // extern "C"

}  // namespace camcgi
