#include "core/ej_handlers.h"

// Page functions of the video-profile and event/PTZ lists. They are referenced weakly, so
// each row is filled when the library is loaded with the function if it is built, else null.
// Their definitions must have C linkage and the EjFunction signature.
extern "C" {
#define EJ_WEAK_PAGE_FUNCTION(name) __attribute__((weak)) int name(int eid, FILE *out, int argc, char **argv)
EJ_WEAK_PAGE_FUNCTION(running_tour_index);
EJ_WEAK_PAGE_FUNCTION(event);
EJ_WEAK_PAGE_FUNCTION(preset);
EJ_WEAK_PAGE_FUNCTION(tour);
EJ_WEAK_PAGE_FUNCTION(motion);
EJ_WEAK_PAGE_FUNCTION(fps);
EJ_WEAK_PAGE_FUNCTION(get_max_fps);
EJ_WEAK_PAGE_FUNCTION(ftpserver);
EJ_WEAK_PAGE_FUNCTION(tcpserver);
EJ_WEAK_PAGE_FUNCTION(httpserver);
EJ_WEAK_PAGE_FUNCTION(sambaserver);
EJ_WEAK_PAGE_FUNCTION(ptz_drivers);
EJ_WEAK_PAGE_FUNCTION(write_profile);
EJ_WEAK_PAGE_FUNCTION(write_profile_option);
EJ_WEAK_PAGE_FUNCTION(timelapse_write_profile_option);
EJ_WEAK_PAGE_FUNCTION(write_H264Baseline_profile_option);
EJ_WEAK_PAGE_FUNCTION(setting_profile_name);
EJ_WEAK_PAGE_FUNCTION(has_mjpeg_profile);
EJ_WEAK_PAGE_FUNCTION(profile);
#undef EJ_WEAK_PAGE_FUNCTION

const EjHandlerRow ej_handlers[] = {
    {"nvram_get", ej_nvram_get},
    {"nvram_match", nvram_match},
    {"nvram_invmatch", nvram_invmatch},
    {"nvram_choice", nvram_choice},
    {"running_tour_index", running_tour_index},
    {"nvram_list", nvram_list},
    {"event", event},
    {"preset", preset},
    {"tour", tour},
    {"motion", motion},
    {"fps", fps},
    {"auto_redirect", auto_redirect},
    {"ap", ap},
    {"html_header", html_header},
    {"get_max_fps", get_max_fps},
    {"label", label},
    {"ftpserver", ftpserver},
    {"tcpserver", tcpserver},
    {"httpserver", httpserver},
    {"sambaserver", sambaserver},
    {"ptz_drivers", ptz_drivers},
    {"write_profile", write_profile},
    {"write_profile_option", write_profile_option},
    {"timelapse_write_profile_option", timelapse_write_profile_option},
    {"write_H264Baseline_profile_option", write_H264Baseline_profile_option},
    {"setting_profile_name", setting_profile_name},
    {"has_mjpeg_profile", has_mjpeg_profile},
    {"profile", profile},
    {"lan_status", lan_status},
    {"mega_mode", mega_mode},
    {"osdstr", osdstr},
    {"css_color", css_color},
    {nullptr, nullptr},
};
}

void ej_put(FILE *out, std::string_view text)
{
    fwrite(text.data(), 1, text.size(), out);
    fflush(out);
}

int ej_insufficient_args(FILE *out)
{
    ej_put(out, "Insufficient args\n");
    return -1;
}
