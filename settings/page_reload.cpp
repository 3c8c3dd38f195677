// The page-reload table: pages of the page tree whose content depends on settings, marked dirty
// when such a setting is stored and re-rendered after the request's keys are applied.
#include "core/template_engine.h"
#include "platform/nvram.h"
#include "settings/pipeline.h"

#include <cstdio>
#include <cstring>
#include <string_view>
#include <strings.h>

namespace camcgi {

extern "C" {
PageReloadRow validate_page_reloads[] = {
    {"asp/index.asp", "Layout.DefaultLayoutType", 0},
    {"asp/view.asp", "HTTPS.|Image.I0.Appearance|Audio.|System.BoaPort|AudioSource|Network.RTSP|Network.RTP|PTZ.Various.V0|PTZ.SerDrivers.Ser0Driver|Fisheye.Position|ImageSource.I0.Video.DetectedType", 0},
    {"asp/wireless.asp", "Network.InterfaceSelectMode|Network.Wireless|Network.Interface.I1", 0},
    {"asp/onvifprofile.asp", "Onvif.Enabled|Onvif.DVMMode", 0},
    {"asp/objdetection.asp", "Image.I0.Appearance", 0},
    {"asp/crossline.asp", "Image.I0.Appearance", 0},
    {"asp/gb28181.asp", "Image.I0.Appearance", 0},
    {"asp/ptzsetting.asp", "PTZ.SerDrivers|PTZ.Various|Serial.", 0},
    {"asp/privacymask.asp", "HTTPS.|Image.I0.Appearance", 0},
    {"asp/focus.asp", "HTTPS.|Image.I0.Appearance", 0},
    {"asp/aoi.asp", "Image.I0.Appearance", 0},
    {"asp/facedetection.asp", "HTTPS.|System.BoaPort|Network.RTSP|Network.RTP|Image.I0.Appearance", 0},
    {"asp/datetime.asp", "Time.", 0},
    {"asp/osd.asp", "DVM.Enabled|Image.DateFormat|Image.OwnDateFormat|Image.OwnDateFormatEnabled|Image.TimeFormat|Image.OwnTimeFormat|Image.OwnTimeFormatEnabled|Image.I0.Text.|Image.UserDefStringEnabled", 0},
    {"asp/profile.asp", "Image.I0.Overlay.Enabled", 0},
    {"asp/roi.asp", "HTTPS.|System.BoaPort|Network.RTSP|Network.RTP|Image.I0.Appearance", 0},
    {"asp/onvifprofile.asp", "ImageSource.I0.Video.DetectedType", 0},
    {"asp/user.asp", "user|System.BoaProtViewer", 0},
    {"asp/motion.asp", "HTTPS.|System.BoaPort|Network.RTSP|Network.RTP|Image.I0.Appearance", 0},
    {"asp/event.asp", "Event.", 0},
    {"asp/factory_mac.asp", "Brand.Brand|Brand.ProdNbr|Network.Interface.I0.Active.MACAddress", 0},
    {"asp/record.asp", "Image.I0.Appearance|Recorder.", 0},
    {"asp/3Gzoomin.asp", "Mobile.", 0},
    {"asp/3Gsetting.asp", "Mobile.", 0},
    {"asp/3Gipcam.asp", "Network.RTSP|Network.RTP|Mobile.", 0},
    {"asp/continuousrecording.asp", "Image.I0.Appearance|ContinuousRecording.", 0},
    {"asp/openvpn.asp", "OpenVPN.", 0},
    {"asp/var.js", "*", 0},
    {nullptr, nullptr, 0},
};
}

static_assert(sizeof validate_page_reloads / sizeof validate_page_reloads[0] == 29);

namespace {
bool item_matches(std::string_view key, std::string_view item, int exact)
{
    if (item.empty())
        return false;  // an empty item would match every key
    if (exact)
        return key.size() == item.size() && strncasecmp(key.data(), item.data(), item.size()) == 0;
    return key.size() >= item.size() && strncasecmp(key.data(), item.data(), item.size()) == 0;
}
}

extern "C" int check_validate_page(const char *key, const char *list, int exact)
{
    if (!key || !list)
        return 0;
    if (strcasecmp(list, "*") == 0)
        return 1;
    std::string_view rest(list);
    for (;;) {
        size_t bar = rest.find('|');
        if (item_matches(key, rest.substr(0, bar), exact))
            return 1;
        if (bar == std::string_view::npos)
            return 0;
        rest.remove_prefix(bar + 1);
    }
}

extern "C" int check_page_reload(const char *key)
{
    bool brask = strcasecmp(nvram_safe_get("Brand.Brand").c_str(), "Brask") == 0;
    for (PageReloadRow *row = validate_page_reloads; row->key_list; ++row) {
        if (brask) {
            if (std::strcmp(row->page, "asp/var.js") == 0)
                row->dirty = 1;
            continue;
        }
        if (!row->dirty && check_validate_page(key, row->key_list, 0))
            row->dirty = 1;
    }
    return 0;
}

extern "C" int page_reload(void)
{
    for (PageReloadRow *row = validate_page_reloads; row->key_list; ++row) {
        if (!row->dirty)
            continue;
        fprintf(stderr, "Debug: page_reload %s\n", row->page);
        update_www(row->page, 0);
        row->dirty = 0;
    }
    return 0;
}

}  // namespace camcgi
