// param.cgi action "remove": whole instances of indexed groups, then the repairs of what
// pointed at them and the change tags of the groups touched.
#include "settings/dynamic_params.h"

#include "core/template_engine.h"
#include "platform/nvram.h"
#include "platform/syslog.h"
#include "settings/applier_text.h"
#include "settings/appliers.h"
#include "settings/pipeline.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace camcgi {

namespace {

constexpr int kRemovedTextSize = 8192;

// A removable name: a prefix and up to max_digits digits, optionally followed by a second
// prefix and digits (a child instance of one parent).
struct RemovableName {
    const char *prefix;
    int max_digits;
    const char *child_prefix;  // null: no child part
    int child_max_digits;
};

const RemovableName kRemovableNames[] = {
    {"PTZ.PresetPos.P", 3, nullptr, 0},
    {"GuardTour.G", 3, nullptr, 0},
    {"Motion.M", 3, nullptr, 0},
    {"CrossLine.C", 3, nullptr, 0},
    {"ObjectDetection.O", 3, nullptr, 0},
    {"FaceDetection.F", 3, nullptr, 0},
    {"VMDWindow.Detect.V", 3, nullptr, 0},
    {"VMDWindow.NonDetect.V", 3, nullptr, 0},
    {"PrivacyMask.M", 2, nullptr, 0},
    {"AOI.A", 3, nullptr, 0},
    {"Event.E", 3, nullptr, 0},
    {"Event.E", 2, ".Actions.A", 3},
    {"GuardTour.G", 2, ".Tour.T", 3},
    {"EventServers.FTP.F", 3, nullptr, 0},
    {"EventServers.TCP.T", 3, nullptr, 0},
    {"EventServers.HTTP.H", 3, nullptr, 0},
    {"EventServers.SAMBA.S", 3, nullptr, 0},
    {"StreamProfile.S", 3, nullptr, 0},
};

// Takes prefix and then 1 to max_digits digits from the front of text.
bool take_numbered(std::string_view &text, const char *prefix, int max_digits)
{
    std::string_view p(prefix);
    if (text.substr(0, p.size()) != p)
        return false;
    size_t digits = 0;
    while (p.size() + digits < text.size() && std::isdigit(static_cast<unsigned char>(text[p.size() + digits])))
        ++digits;
    if (digits < 1 || digits > static_cast<size_t>(max_digits))
        return false;
    text.remove_prefix(p.size() + digits);
    return true;
}

bool matches(const RemovableName &form, std::string_view name)
{
    if (!take_numbered(name, form.prefix, form.max_digits))
        return false;
    if (form.child_prefix && !take_numbered(name, form.child_prefix, form.child_max_digits))
        return false;
    return name.empty();
}

std::vector<std::string> split_items(const char *list)
{
    std::vector<std::string> items;
    std::string_view rest(list);
    for (;;) {
        size_t comma = rest.find(',');
        items.emplace_back(rest.substr(0, comma));
        if (comma == std::string_view::npos)
            return items;
        rest.remove_prefix(comma + 1);
    }
}

}  // namespace

bool is_removable_name(std::string_view name)
{
    for (const RemovableName &form : kRemovableNames)
        if (matches(form, name))
            return true;
    return false;
}

int remove_dynamic_groups(const char *list, bool first_flavour)
{
    if (!list || !*list)
        return CGI_FAIL;
    int privacy_mask = -1;
    for (const std::string &item : split_items(list)) {
        if (!is_removable_name(item))
            return CGI_FAIL;  // one bad name refuses the whole list, before anything is deleted
        size_t at = item.find("PrivacyMask.M");
        if (at != std::string::npos)
            privacy_mask = std::atoi(item.c_str() + at + std::strlen("PrivacyMask.M"));
    }

    std::vector<char> removed(kRemovedTextSize, '\0');
    nvram_delgroup(list, removed.data(), kRemovedTextSize);
    const char *out = removed.data();

    if (has_text(out, "PTZ.PresetPos")) {
        sync_preset_parameter();
        sync_event_action();
    } else if (has_text(out, "GuardTour") || has_text(out, "EventServers.FTP") || has_text(out, "EventServers.TCP") ||
               has_text(out, "EventServers.HTTP") || has_text(out, "EventServers.SAMBA")) {
        sync_event_action();
    }
    if (has_text(out, "AOI.A"))
        set_aoi(nullptr, nullptr);
    if (has_text(out, "Motion.M")) {
        sync_event_action();
        set_motion(nullptr, nullptr);
    }
    if (has_text(out, "CrossLine.C"))
        set_crossline(nullptr, nullptr);
    if (has_text(out, "ObjectDetection.O"))
        set_objdetection(nullptr, nullptr);
    if (has_text(out, "FaceDetection.F"))
        add_param_cgi_response("[FACEDETECTION_CHANGE]");
    if (has_text(out, "VMDWindow.Detect.V") || has_text(out, "VMDWindow.NonDetect.V"))
        set_vmdwindow(nullptr, nullptr);
    if (has_text(out, "PrivacyMask"))
        sync_privacymask(privacy_mask);
    if (has_text(out, "Event")) {
        if (first_flavour)
            update_www("asp/event.asp", 0);
        set_event(nullptr, nullptr);
    }
    if (first_flavour)
        sys_log(LOG_INFO, "remove_dynamic_param complete");
    return CGI_DONE;
}

extern "C" int remove_dynamic_param(const char *list)
{
    return remove_dynamic_groups(list, true);
}

}  // namespace camcgi
