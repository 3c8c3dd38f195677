#include "kirop/info_cgis.h"

#include "core/token_parsing.h"
#include "kirop/cgi_pattern.h"
#include "kirop/validators.h"
#include "platform/link_state.h"
#include "platform/nvram.h"
#include "settings/applier_text.h"
#include "settings/param_queue.h"
#include "settings/param_validators.h"

#include <cstring>
#include <optional>
#include <string>

namespace camcgi {

namespace {
constexpr const char *kKiropVersion = "1.9.7";
constexpr int kGpioLines = 100;

const char *yes_no(bool yes)
{
    return yes ? "yes" : "no";
}

bool is_yes(const char *key)
{
    return stored_is(key, "yes");
}

struct FirmwareVersion {
    std::string version;  // "<first>.<second>"
    std::string build;    // the third part
};
// Properties.Firmware.BraskVersion of exactly three parts, "V2.01.07" giving 2.01 and 07.
std::optional<FirmwareVersion> firmware_version()
{
    Tokens parts(token_parsing(nvram_safe_get("Properties.Firmware.BraskVersion").c_str(), "."));
    if (!parts || parts->count != 3 || !parts->tokens[0] || !parts->tokens[1] || !parts->tokens[2])
        return std::nullopt;
    std::string first = parts->tokens[0];
    if (first.size() >= 2 && (first[0] == 'v' || first[0] == 'V'))
        first.erase(0, 1);
    return FirmwareVersion{first + "." + parts->tokens[1], parts->tokens[2]};
}

std::string ptz_axes()
{
    if (is_yes("Properties.PTZ.RS485"))
        return "P,T,Z";
    return is_yes("Properties.PTZ1.Zoom") ? "Z" : "";
}

bool ir_led()
{
    if (is_yes("Properties.ImageSource.ICR")) {
        for (int n = 0; n < kGpioLines; ++n)
            if (same_nocase(nvram_safe_get("GPIO.G%d.Function", n).c_str(), "IR LED"))
                return true;
        return false;
    }
    return is_yes("Properties.IR.IR") && stored_is("Properties.IR.Mode", "Infra-Red");
}
}  // namespace

extern "C" int g_F_n_InfoCGIIn(const char *, const char *, httpd_fd *, const char *, int)
{
    return CGI_DONE;
}

extern "C" void g_S_InfoCGIOut(const char * /*path*/, httpd_fd *conn)
{
    if (!kirop_output_start("info.cgi"))
        return;
    bool wireless = is_yes("Properties.Wireless.Wireless");
    // The wired interface while its link is up, or on a camera without a wireless one.
    int n = check_lan() == 1 || !wireless ? 0 : 1;
    KiropReply r;
    r.line("model", nvram_safe_get("Brand.ProdNbr"));
    r.line("product", nvram_safe_get("Brand.ProdFullName"));
    r.line("brand", nvram_safe_get("Brand.Brand"));
    if (std::optional<FirmwareVersion> v = firmware_version()) {
        r.line("version", v->version);
        r.line("build", v->build);
    }
    r.line("hw_version", nvram_safe_get("Properties.Firmware.HardwareVersion"));
    r.line("kirop", kKiropVersion);
    r.line("name", nvram_safe_get("Brand.ProdShortName"));
    r.line("location", nvram_safe_get("WSDScope.Location"));
    r.line("macaddr", nvram_safe_get("Network.Interface.I%d.Active.MACAddress", n));
    r.line("ipaddr", nvram_safe_get("Network.Interface.I%d.Manual.IPAddress", n));
    r.line("netmask", nvram_safe_get("Network.Interface.I%d.Manual.SubnetMask", n));
    r.line("gateway", nvram_safe_get("Network.Interface.I%d.Manual.DefaultRouter", n));
    r.line("wireless", yes_no(wireless));
    r.line("ptz", ptz_axes());
    r.line("focus", yes_no(is_yes("Properties.PTZ.Focus") || is_yes("Properties.PTZ1.Focus")));
    r.line("inputs", nvram_safe_get("Input.NbrOfInputs"));
    r.line("outputs", nvram_safe_get("Output.NbrOfOutputs"));
    r.line("speaker", nvram_safe_get("Properties.Audio.LineOut"));
    r.line("videoout", nvram_safe_get("Properties.VideoOut.VideoOut"));
    r.line("pir", nvram_safe_get("Properties.PIR.PIR"));
    r.line("icr", nvram_safe_get("Properties.ImageSource.ICR"));
    r.line("ir", yes_no(ir_led()));
    r.line("mic", yes_no(nvram_safe_get("Properties.Audio.InputType").find("mic") != std::string::npos));
    r.line("led", "no");
    r.line("td", yes_no(is_yes("Properties.TemperatureSensor.TemperatureSensor")));
    r.line("playing_music", "no");
    r.line("whitelightled", "no");
    r.line("dauth", "yes");
    r.send(conn);
    kirop_end();
}

extern "C" int g_F_n_CapabilityCGIIn(const char *, const char *, httpd_fd *, const char *, int)
{
    return is_yes("Properties.Audio.LineOut") ? CGI_DONE : CGI_BAD_COMMAND;
}

extern "C" void g_S_CapabilityCGIOut(const char * /*path*/, httpd_fd *conn)
{
    if (!kirop_output_start("capability.cgi"))
        return;
    KiropReply r;
    r.line("speaker_codec", "PCM");
    r.line("speaker_data_length", "1024");
    r.line("speaker_sample_rate", "8000");
    r.line("speaker_bit_depth", "16");
    r.send(conn);
    kirop_end();
}

extern "C" int g_F_n_CameraInfoCGIIn(const char *method, const char *url, httpd_fd *conn,
                                     const char * /*authorization*/, int content_length)
{
    return kirop_parse(method, url, conn, content_length, "camera_info.cgi");
}

extern "C" void g_S_CameraInfoCGIOut(const char * /*path*/, httpd_fd *conn)
{
    if (!kirop_output_start("camera_info.cgi"))
        return;
    const char *name = get_cgi("name");
    const char *location = get_cgi("location");
    // Stored as it comes, but a control byte (a CR LF would add reply lines) makes it invalid.
    if (location && is_plain_text(location))
        nvram_set("WSDScope.Location", location);
    if (name && g_F_b_ValidateCameraName(name)) {
        kirop_begin_set();
        g_S_AddStrParam("Brand.ProdShortName", name);
        kirop_apply_set();
    }
    KiropReply r;
    r.line("name", nvram_safe_get("Brand.ProdShortName"));
    r.line("location", nvram_safe_get("WSDScope.Location"));
    r.send(conn);
    kirop_end();
}

}  // namespace camcgi
