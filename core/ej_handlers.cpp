// The page table: the name a template writes and the page function it calls.
//
// Wiring a newly built page function: declare it in its family's header (such as
// core/setting_readers.h), include that header below, and replace NOT_BUILT(name) in its row by
// name. A marked row's stand-in writes nothing; the marked-rows test lists what is left.
#include "core/ej_handlers.h"

#include "core/event_lists.h"
#include "core/page_snippets.h"
#include "core/profile_lists.h"
#include "core/redirect_page.h"
#include "core/setting_readers.h"
#include "core/table_fill.h"

#include <iterator>

namespace camcgi {

namespace {
struct PageFunctionRow {
    const char *name;
    camcgi::RowFunction<EjFunction> handler;
};

const PageFunctionRow kRows[] = {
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
};
static_assert(std::size(kRows) == 32);

EjHandlerRow filled_row(const char *table, const PageFunctionRow &r)
{
    return {r.name, camcgi::row_function(table, r.name, r.handler)};
}
}  // namespace

extern "C" {
CAMCGI_EXPORT EjHandlerRow ej_handlers[std::size(kRows) + 1];
}

namespace {
// Filled once when the library is loaded, before any page is generated.
[[maybe_unused]] const bool g_table_filled = [] {
    camcgi::fill_table("ej_handlers", kRows, ej_handlers, EjHandlerRow{nullptr, nullptr}, filled_row);
    return true;
}();
}  // namespace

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

}  // namespace camcgi
