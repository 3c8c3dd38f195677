// Validators of the image settings whose values are words: each accepts only the words of its
// list (letter case ignored), so nothing else reaches a daemon line or a command.
#include "camcgi/httpd.h"
#include "platform/nvram.h"

#include <cstddef>
#include <initializer_list>
#include <iterator>
#include <string_view>
#include <strings.h>
#include <utility>

namespace camcgi {

namespace {

struct WordList {
    const char *name;  // as the schema data names it
    std::initializer_list<const char *> words;
};

const WordList kWordLists[] = {
    {"validate_exposure",
     {"hold", "auto", "manual", "outdoor", "night", "moving", "low_noise", "braskindoor", "braskoutdoor", "customize1",
      "customize2", "customize3"}},
    {"validate_whitebalance",
     {"hold", "auto", "manual", "fluorescent", "temperature", "fullopen", "outdoor", "indoor", "tusqfluorescent",
      "push-hold"}},
    {"validate_denoise", {"none", "standard", "centerweight_3", "centerweight_5"}},
    {"validate_automanual", {"auto", "manual"}},
    {"validate_autooff", {"auto", "off"}},
    {"validate_scene",
     {"off", "Casino Table", "Casino Slot Machine(Front)", "Casino Slot Machine(Side)", "Casino Table (Top View 1)",
      "Casino Table (Top View 2)"}},
    {"validate_wdrmode", {"off", "linear", "dol wdr"}},
    {"validate_videostandard", {"ntsc", "pal"}},
    {"validate_irisstate", {"yes", "no", "irison", "irisoff"}},
    {"validate_iristype", {"P-Iris", "DC-Iris", "none"}},
    {"validate_icrmode", {"auto", "schedule", "day", "night"}},
    {"validate_irctrlmode", {"auto", "on", "off", "schedule"}},
    {"validate_imgctrlmode", {"auto", "schedule", "color", "bw"}},
    {"validate_ircutmode", {"auto", "schedule", "yes", "no"}},
    {"validate_imagecolor", {"color", "bw"}},
    {"validate_rotation", {"0", "90", "180", "270"}},
    {"validate_mounttype", {"C", "CS", "MINI", "none"}},
    {"validate_texttype", {"ASCII", "Unicode"}},
    {"validate_aspectratio", {"4:3", "16:9"}},
    {"validate_motiontype", {"window", "cell"}},
};

template <size_t I>
int word_validator(void *, const char *value, const ParamSchemaRow *, const char *)
{
    if (!value)
        return CGI_INVALID;
    for (const char *w : kWordLists[I].words)
        if (strcasecmp(value, w) == 0)
            return CGI_VALID;
    return CGI_INVALID;
}

template <size_t... I>
void register_all(std::index_sequence<I...>)
{
    (nvram_register_validator(kWordLists[I].name, word_validator<I>), ...);
}

// Bound when the library is loaded, before any request.
[[maybe_unused]] const bool g_registered = [] {
    register_all(std::make_index_sequence<std::size(kWordLists)>{});
    return true;
}();

}  // namespace

}  // namespace camcgi
