// The second flavour's two tables against the rows the system defines: order, levels, MIME
// types, no-cache texts, and which handlers are built.
#include "core/dispatch_second.h"
#include "core/http_auth.h"
#include "core/login_sessions.h"
#include "core/mime_tables_second.h"
#include "core/page_tree.h"
#include "core/table_fill.h"
#include "settings/param_cgis.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <set>
#include <span>
#include <string>
#include <vector>

using namespace camcgi;

namespace {
// Page rows, in table order.
const char *const kPages[] = {
    "index.asp", "index-2.asp", "newui/asp/index_admin.asp", "asp/var.js", "newui/asp/view.asp",
    "newui/asp/setting3layer.asp", "newui/asp/wizard.asp", "newui/asp/wizard_index.asp",
    "newui/asp/wizard_internet_0.asp", "newui/asp/wizard_internet_1.asp", "newui/asp/wizard_internet_2.asp",
    "newui/asp/wizard_internet_3.asp", "newui/asp/wizard_internet_4.asp", "newui/asp/wizard_internet_5.asp",
    "newui/asp/wizard_motion_0.asp", "newui/asp/wizard_motion_1.asp", "newui/asp/wizard_motion_2.asp",
    "newui/asp/wizard_motion_3.asp", "newui/asp/wizard_motion_4.asp", "newui/asp/lan_settings.asp",
    "newui/asp/ipv6.asp", "newui/asp/lan_settings_ipv6.asp", "newui/asp/pppoe.asp",
    "newui/asp/http_and_https.asp", "newui/asp/https.asp", "newui/asp/rtsp_and_multicast.asp",
    "newui/asp/rtsp.asp", "newui/asp/multicast.asp", "newui/asp/bonjour.asp", "newui/asp/device_settings.asp",
    "newui/asp/image_settings.asp", "newui/asp/ir_and_icr.asp", "newui/asp/lens_control.asp",
    "newui/asp/osd_settings.asp", "newui/asp/video_stream.asp", "newui/asp/preset_point.asp",
    "newui/asp/ptz_and_eptz.asp", "newui/asp/event_management.asp", "newui/asp/record_event.asp",
    "newui/asp/server_event.asp", "newui/asp/media_event.asp", "newui/asp/event_settings_event.asp",
    "newui/asp/storage.asp", "newui/asp/testformat.asp", "newui/asp/privacy_mask.asp",
    "newui/asp/motion_detectionwin.asp", "newui/asp/motion_detectionwin_internal.asp",
    "newui/asp/face_detection.asp", "newui/asp/face_detection_internal.asp", "newui/asp/tamper_detection.asp",
    "newui/asp/upnp.asp", "newui/asp/ddns.asp", "newui/asp/snmp.asp", "newui/asp/8021x.asp",
    "newui/asp/access_list_and_rule.asp", "newui/asp/cos_and_qos.asp",
    "newui/asp/save_and_load_configuration.asp", "newui/asp/factory_reset.asp", "newui/asp/reboot_device.asp",
    "newui/asp/firmware_update.asp", "newui/asp/di_and_do.asp", "newui/asp/device_info.asp",
    "newui/asp/time_settings.asp", "newui/asp/automatic_time_configuration.asp",
    "newui/asp/set_date_and_time_manually.asp", "newui/asp/admin_password.asp", "newui/asp/user_accounts.asp",
    "newui/asp/user_list.asp", "newui/asp/system_log.asp", "newui/asp/parameter_list.asp",
    "newui/asp/help_view.asp", "newui/asp/help_setup_wizard.asp", "newui/asp/help_lan_settings.asp",
    "newui/asp/help_ipv6.asp", "newui/asp/help_pppoe.asp", "newui/asp/help_http.asp",
    "newui/asp/help_https.asp", "newui/asp/help_rtsp.asp", "newui/asp/help_multicast.asp",
    "newui/asp/help_device_settings.asp", "newui/asp/help_image_and_audio_settings.asp",
    "newui/asp/help_ir_and_icr.asp", "newui/asp/help_lens_control.asp", "newui/asp/help_osd_settings.asp",
    "newui/asp/help_video_stream.asp", "newui/asp/help_preset_point.asp",
    "newui/asp/help_event_management.asp", "newui/asp/help_sd_card.asp", "newui/asp/help_privacy_mask.asp",
    "newui/asp/help_motion_detection.asp", "newui/asp/help_face_detection.asp",
    "newui/asp/help_tamper_detection.asp", "newui/asp/help_upnp.asp", "newui/asp/help_ddns.asp",
    "newui/asp/help_snmp.asp", "newui/asp/help_8021x.asp", "newui/asp/help_cos_and_qos.asp",
    "newui/asp/help_access_list.asp", "newui/asp/help_save_and_load_config.asp",
    "newui/asp/help_factory_reset.asp", "newui/asp/help_reboot_device.asp",
    "newui/asp/help_firmware_update.asp", "newui/asp/help_di_and_do.asp", "newui/asp/help_device_info.asp",
    "newui/asp/help_time_settings.asp", "newui/asp/help_auto_time_configuration.asp",
    "newui/asp/help_set_date_and_time_manually.asp", "newui/asp/help_admin_password.asp",
    "newui/asp/help_user_accounts.asp", "newui/asp/help_user_list.asp", "newui/asp/help_system_log.asp",
    "newui/asp/help_bonjour.asp",
};

// API rows by authentication and level, in table order within each group; "pattern|alternative".
const char *const kViewer[] = {
    "config/configd.cgi**", "**querylogind.cgi**", "config/keepalive.cgi**", "users/verify.cgi**",
    "users/stream_info.cgi**", "image/jpeg.cgi**", "video/mjpg.cgi**", "audio/QRAS.cgi**",
    "video/video.cgi**", "dev/speaker.cgi**|dev/speaker2.cgi**", "video/QRVS-H264.cgi**",
    "video/QRVS-H265.cgi**", "audio/QRAS-ULAW.cgi**", "audio/QRAS-AAC.cgi**", "audio/audio.cgi**",
    "config/notify.cgi**|users/notify.cgi**", "image/dms.cgi**",
};

const char *const kNoAuth[] = {
    "**querywebinfo.cgi**", "**toserverd.cgi**", "common/authentication.cgi**", "common/info.cgi**",
    "newui/css/lc_en_us.css", "newui/css/style.css", "js/jquery.js", "js/Kirop.js",
    "js/AES.js", "newui/js/panoviewer.js", "newui/js/common.js", "newui/js/Brask.js", "js/setInnerHTML.js",
    "js/function.js", "js/hmac_md5.js", "js/lang_de_de.js", "js/lang_en_us.js", "js/lang_es_es.js",
    "js/lang_fr_fr.js", "js/lang_it_it.js", "js/lang_zh_tw.js", "**.dmg", "**.exe", "**.cab", "**.css",
    "**.gif", "**.jpg", "**.png", "**.js",
};

const char *const kAdmin[] = {
    "**testd.cgi**", "**sslcertd.cgi**", "**exportcertd.cgi**", "**exportcsrd.cgi**",
    "**sslcertificated.cgi**", "**mountd.cgi**", "**listd.cgi**", "**systemlogd.cgi**",
    "**eventhtmldatad.cgi**", "**notifyhtml.cgi**", "**systemlogdownloadd.cgi**", "config/camera_info.cgi**",
    "config/datetime.cgi**", "users/capability.cgi**", "config/stream_info.cgi**", "config/video_type.cgi**",
    "config/video.cgi**", "config/sensor_info.cgi**", "config/sensor.cgi**", "config/audio.cgi**",
    "config/mic.cgi**", "config/speaker.cgi**", "config/sensor_reset.cgi**", "config/irled.cgi**",
    "config/icr.cgi**", "config/stream_auth.cgi**", "config/privacymask_info.cgi**",
    "config/privacymask.cgi**", "config/thermal_detection.cgi", "config/ir_ill_dist.cgi**",
    "config/network.cgi**", "config/pppoe.cgi**", "config/ddns.cgi**", "config/upnp.cgi**",
    "config/httpport.cgi**", "config/https.cgi**", "config/acces_list.cgi**", "config/acces.cgi**",
    "config/motion.cgi**", "cgi/admin/recorder.cgi**", "cgi/admin/adv_snapshot_cont.cgi**",
    "cgi/admin/adv_do.cgi**", "config/audio_detection.cgi**", "users/env_sound_lv.cgi**",
    "cgi/admin/videoclip.cgi**", "config/io.cgi**", "config/firmwareupgrade.cgi**",
    "config/system_reboot.cgi**", "config/system_reset.cgi**", "config/timestamp.cgi**",
    "config/scheduled_reboot.cgi**", "config/sdcard.cgi**", "config/sdcard_format.cgi**",
    "config/sdcard_list.cgi**", "config/sdcard_download.cgi**", "config/sdcard_delete.cgi**",
    "config/syslog.cgi**", "config/event_log.cgi**", "common/dgtalkie_info.cgi**",
    "config/ptz_privilege.cgi**",  // an administrator's row, not the PTZ right's
    "config/notify_stream.cgi**|users/notify_stream.cgi**", "config/rtspurl.cgi**", "config/ioreconfig.cgi**",
    "config/eventsetup.cgi**", "cgi/admin/server.cgi**", "cgi/admin/media.cgi**",
    "cgi/admin/event_rule.cgi**", "cgi/admin/recording.cgi**", "greece/zeus**", "greece/rhea**",
};

const char *const kSuper[] = {
    "**8021xconfigd.cgi**", "**factorydefaultd.cgi**", "**backupd.cgi**", "**restorefiled.cgi**",
    "config/user_list.cgi**", "config/user_mod.cgi**", "config/user_del.cgi**", "config/group_list.cgi**",
};

const char *const kDoAuthViewer[] = {
    "image2/jpeg.cgi**",
};

const char *const kPtz[] = {
    "config/ptz_info.cgi**|ptz/ptz_info.cgi**", "config/ptz_pos.cgi**|ptz/ptz_pos.cgi**",
    "config/ptz_move.cgi**|ptz/ptz_move.cgi**", "config/ptz_move_rel.cgi**|ptz/ptz_move_rel.cgi**",
    "config/ptz_home.cgi**|ptz/ptz_home.cgi**", "config/focus_type.cgi**|ptz/focus_type.cgi**",
    "config/manual_focus.cgi**|ptz/manual_focus.cgi**",
    "config/focus_info.cgi**|ptz/focus_info.cgi**", "config/focus_pos.cgi**|ptz/focus_pos.cgi**",
    "config/focus_act.cgi**|ptz/focus_act.cgi**", "config/ptz_direction.cgi**|ptz/ptz_direction.cgi**",
    "cgi/ptdc.cgi**", "config/digital_ptz_pos.cgi**", "config/digital_ptz_preset.cgi**",
    "config/digital_ptz_move.cgi**", "config/digital_ptz_move_rel.cgi**", "config/digital_ptz_autopan.cgi**",
    "config/digital_ptz_sequence.cgi**", "config/digital_ptz_sequence_list.cgi**",
    "config/digital_ptz_preset_list.cgi**", "config/digital_ptz_direction.cgi**",
};

// API rows by MIME type, in table order; kMimeNone for none.
const char *const kMimeNone[] = {
    "config/configd.cgi**", "**toserverd.cgi**", "config/sdcard_download.cgi**", "image/jpeg.cgi**",
    "image2/jpeg.cgi**", "video/mjpg.cgi**", "audio/QRAS.cgi**", "video/video.cgi**", "dev/speaker.cgi**",
    "video/QRVS-H264.cgi**", "video/QRVS-H265.cgi**", "audio/QRAS-ULAW.cgi**", "audio/QRAS-AAC.cgi**",
    "audio/audio.cgi**", "image/dms.cgi**",
};

const char *const kMimeTextPlain[] = {
    "**querylogind.cgi**", "**querywebinfo.cgi**", "**exportcertd.cgi**", "**exportcsrd.cgi**",
    "**factorydefaultd.cgi**", "**restorefiled.cgi**", "**systemlogd.cgi**", "common/authentication.cgi**",
    "config/keepalive.cgi**", "common/info.cgi**", "users/verify.cgi**", "config/camera_info.cgi**",
    "config/datetime.cgi**", "users/capability.cgi**", "config/user_list.cgi**", "config/user_mod.cgi**",
    "config/user_del.cgi**", "config/group_list.cgi**", "config/stream_info.cgi**", "users/stream_info.cgi**",
    "config/video_type.cgi**", "config/video.cgi**", "config/sensor_info.cgi**", "config/sensor.cgi**",
    "config/audio.cgi**", "config/mic.cgi**", "config/speaker.cgi**", "config/sensor_reset.cgi**",
    "config/irled.cgi**", "config/icr.cgi**", "config/stream_auth.cgi**", "config/privacymask_info.cgi**",
    "config/privacymask.cgi**", "config/thermal_detection.cgi", "config/ir_ill_dist.cgi**",
    "config/network.cgi**", "config/pppoe.cgi**", "config/ddns.cgi**", "config/upnp.cgi**",
    "config/httpport.cgi**", "config/https.cgi**", "config/acces_list.cgi**", "config/acces.cgi**",
    "config/motion.cgi**", "config/audio_detection.cgi**", "users/env_sound_lv.cgi**", "config/io.cgi**",
    "config/firmwareupgrade.cgi**", "config/system_reboot.cgi**", "config/system_reset.cgi**",
    "config/timestamp.cgi**", "config/scheduled_reboot.cgi**", "config/sdcard.cgi**",
    "config/sdcard_format.cgi**", "config/sdcard_list.cgi**", "config/sdcard_delete.cgi**",
    "config/syslog.cgi**", "config/event_log.cgi**", "common/dgtalkie_info.cgi**", "config/ptz_info.cgi**",
    "config/ptz_pos.cgi**", "config/ptz_move.cgi**", "config/ptz_move_rel.cgi**", "config/ptz_home.cgi**",
    "config/focus_type.cgi**", "config/manual_focus.cgi**", "config/ptz_privilege.cgi**",
    "config/focus_info.cgi**", "config/focus_pos.cgi**", "config/focus_act.cgi**",
    "config/ptz_direction.cgi**", "config/digital_ptz_pos.cgi**", "config/digital_ptz_preset.cgi**",
    "config/digital_ptz_move.cgi**", "config/digital_ptz_move_rel.cgi**", "config/digital_ptz_autopan.cgi**",
    "config/digital_ptz_sequence.cgi**", "config/digital_ptz_sequence_list.cgi**",
    "config/digital_ptz_preset_list.cgi**", "config/digital_ptz_direction.cgi**", "config/notify.cgi**",
    "config/notify_stream.cgi**", "config/rtspurl.cgi**", "config/ioreconfig.cgi**",
    "config/eventsetup.cgi**", "greece/zeus**", "greece/rhea**",
};

const char *const kMimeApplicationXJavascript[] = {
    "**testd.cgi**",
};

const char *const kMimeTextHtml[] = {
    "**sslcertd.cgi**", "**sslcertificated.cgi**", "**8021xconfigd.cgi**", "**mountd.cgi**",
    "**eventhtmldatad.cgi**", "**notifyhtml.cgi**",
};

const char *const kMimeTextXml[] = {
    "**listd.cgi**",
};

const char *const kMimeApplicationOctetStream[] = {
    "**backupd.cgi**", "**systemlogdownloadd.cgi**", "**.dmg", "**.exe", "**.cab",
};

const char *const kMimeApplicationXml[] = {
    "cgi/admin/recorder.cgi**", "cgi/admin/adv_snapshot_cont.cgi**", "cgi/admin/adv_do.cgi**",
    "cgi/admin/videoclip.cgi**", "cgi/ptdc.cgi**",
};

const char *const kMimeApplicationJson[] = {
    "cgi/admin/server.cgi**", "cgi/admin/media.cgi**", "cgi/admin/event_rule.cgi**",
    "cgi/admin/recording.cgi**",
};

const char *const kMimeTextCss[] = {
    "newui/css/lc_en_us.css", "newui/css/style.css", "**.css",
};

const char *const kMimeTextJavascript[] = {
    "js/jquery.js", "js/Kirop.js", "js/AES.js", "newui/js/panoviewer.js", "newui/js/common.js",
    "newui/js/Brask.js", "js/setInnerHTML.js", "js/function.js", "js/hmac_md5.js", "js/lang_de_de.js",
    "js/lang_en_us.js", "js/lang_es_es.js", "js/lang_fr_fr.js", "js/lang_it_it.js", "js/lang_zh_tw.js",
    "**.js",
};

const char *const kMimeImageGif[] = {
    "**.gif",
};

const char *const kMimeImageJpeg[] = {
    "**.jpg",
};

const char *const kMimeImagePng[] = {
    "**.png",
};

// API rows without the no-cache text, besides every file row.
const char *const kWithoutNoCache[] = {
    "**exportcertd.cgi**", "**exportcsrd.cgi**", "**sslcertificated.cgi**", "**backupd.cgi**",
    "**toserverd.cgi**", "**eventhtmldatad.cgi**", "image/jpeg.cgi**", "image2/jpeg.cgi**",
    "video/mjpg.cgi**", "audio/QRAS.cgi**", "video/video.cgi**", "dev/speaker.cgi**", "video/QRVS-H264.cgi**",
    "video/QRVS-H265.cgi**", "audio/QRAS-ULAW.cgi**", "audio/QRAS-AAC.cgi**", "audio/audio.cgi**",
    "image/dms.cgi**",
};

const char *const kFileRows[] = {
    "newui/css/lc_en_us.css", "newui/css/style.css", "js/jquery.js", "js/Kirop.js", "js/AES.js",
    "newui/js/panoviewer.js", "newui/js/common.js", "newui/js/Brask.js", "js/setInnerHTML.js", "js/function.js",
    "js/hmac_md5.js", "js/lang_de_de.js", "js/lang_en_us.js", "js/lang_es_es.js", "js/lang_fr_fr.js",
    "js/lang_it_it.js", "js/lang_zh_tw.js", "**.dmg", "**.exe", "**.cab", "**.css", "**.gif", "**.jpg",
    "**.png", "**.js",
};

struct Group {
    std::span<const char *const> rows;
    cgi_auth_fn auth;
    uint32_t level;
};

std::string pattern_of(const char *entry)
{
    const char *bar = std::strchr(entry, '|');
    return bar ? std::string(entry, bar) : std::string(entry);
}

std::string alt_of(const char *entry)
{
    const char *bar = std::strchr(entry, '|');
    return bar ? bar + 1 : "";
}

size_t index_of(std::span<const MimeRowData> rows, const std::string &pattern)
{
    for (size_t i = 0; i < rows.size(); ++i)
        if (pattern == rows[i].pattern)
            return i;
    return rows.size();
}

std::set<std::string> set_of(std::span<const char *const> list)
{
    return std::set<std::string>(list.begin(), list.end());
}

// Each list's rows stand in the table in the list's order; every row is listed once.
template <typename Check>
void expect_in_order(std::span<const MimeRowData> rows, std::span<const char *const> list, Check check,
                     std::set<std::string> &seen)
{
    size_t last = 0;
    bool first = true;
    for (const char *entry : list) {
        std::string pattern = pattern_of(entry);
        SCOPED_TRACE(pattern);
        size_t at = index_of(rows, pattern);
        ASSERT_LT(at, rows.size());
        EXPECT_TRUE(first || at > last) << "out of order";
        first = false;
        last = at;
        EXPECT_TRUE(seen.insert(pattern).second) << "listed twice";
        check(rows[at], entry);
    }
}
}  // namespace

TEST(SecondFlavourTables, PageTableAgainstTheListedRows)
{
    std::span<const MimeRowData> rows = camcgi::brask_web_rows();
    ASSERT_EQ(rows.size(), std::size(kPages));
    for (size_t i = 0; i < rows.size(); ++i) {
        const MimeRowData &r = rows[i];
        SCOPED_TRACE(kPages[i]);
        EXPECT_STREQ(r.pattern, kPages[i]);
        EXPECT_EQ(r.alt_pattern, nullptr);
        EXPECT_STREQ(r.mime_type, std::strcmp(r.pattern, "asp/var.js") == 0 ? "text/javascript" : "text/html");
        EXPECT_TRUE(r.no_cache);
        EXPECT_EQ(r.input.fn, nullptr);
        EXPECT_EQ(r.input.not_built, nullptr);
        EXPECT_EQ(r.output.fn, do_file_with_thread);
        EXPECT_EQ(r.auth, nullptr);
        EXPECT_EQ(r.access_level, std::strcmp(r.pattern, "newui/asp/view.asp") == 0 ? uint32_t(ACCESS_ANYONE) : 0u);
        EXPECT_EQ(r.www_mode, 0);
    }
}

TEST(SecondFlavourTables, ApiTableAgainstTheListedRows)
{
    std::span<const MimeRowData> rows = camcgi::kirop_rows();
    ASSERT_EQ(rows.size(), kKiropHandlerRows);
    const Group groups[] = {
        {kViewer, g_F_n_DoBraskAuth, ACCESS_VIEWER}, {kNoAuth, nullptr, 0},
        {kAdmin, g_F_n_DoBraskAuth, ACCESS_ADMIN},   {kSuper, g_F_n_DoBraskAuth, ACCESS_SUPER},
        {kDoAuthViewer, do_auth, ACCESS_VIEWER},     {kPtz, g_F_n_DoBraskAuth, ACCESS_PTZ},
    };
    std::set<std::string> seen;
    for (const Group &g : groups)
        expect_in_order(rows, g.rows, [&](const MimeRowData &r, const char *entry) {
            EXPECT_EQ(r.auth, g.auth);
            EXPECT_EQ(r.access_level, g.level);
            EXPECT_EQ(r.alt_pattern ? r.alt_pattern : "", alt_of(entry));
            EXPECT_EQ(r.www_mode, 0);
        }, seen);
    EXPECT_EQ(seen.size(), rows.size());

    const std::map<std::string, std::span<const char *const>> by_mime = {
        {"", kMimeNone},
        {"text/plain", kMimeTextPlain},
        {"application/x-javascript", kMimeApplicationXJavascript},
        {"text/html", kMimeTextHtml},
        {"text/xml", kMimeTextXml},
        {"application/octet-stream", kMimeApplicationOctetStream},
        {"application/xml", kMimeApplicationXml},
        {"application/json", kMimeApplicationJson},
        {"text/css", kMimeTextCss},
        {"text/javascript", kMimeTextJavascript},
        {"image/gif", kMimeImageGif},
        {"image/jpeg", kMimeImageJpeg},
        {"image/png", kMimeImagePng},
    };
    std::set<std::string> typed;
    for (const auto &[mime, list] : by_mime)
        expect_in_order(rows, list, [&](const MimeRowData &r, const char *) {
            EXPECT_EQ(r.mime_type ? r.mime_type : "", mime);
        }, typed);
    EXPECT_EQ(typed.size(), rows.size());

    std::set<std::string> without = set_of(kWithoutNoCache), files = set_of(kFileRows);
    for (const MimeRowData &r : rows) {
        SCOPED_TRACE(r.pattern);
        EXPECT_EQ(r.no_cache, !(without.count(r.pattern) || files.count(r.pattern)));
    }
    // The file rows stand last, the wildcard ones after every named file.
    for (size_t i = 0; i < std::size(kFileRows); ++i)
        EXPECT_EQ(index_of(rows, kFileRows[i]), rows.size() - std::size(kFileRows) + i) << kFileRows[i];
}

TEST(SecondFlavourTables, LiveRowsAndRowsMarkedByTheirHandlersName)
{
    std::span<const MimeRowData> rows = camcgi::kirop_rows();
    std::set<std::string> live = set_of(kFileRows);
    live.insert({"config/configd.cgi**", "**querywebinfo.cgi**", "common/authentication.cgi**",
                 "config/keepalive.cgi**", "common/info.cgi**", "users/verify.cgi**", "config/camera_info.cgi**",
                 "users/capability.cgi**", "cgi/ptdc.cgi**", "**querylogind.cgi**", "**exportcertd.cgi**",
                 "**exportcsrd.cgi**", "**sslcertificated.cgi**", "**backupd.cgi**", "**systemlogd.cgi**", "**systemlogdownloadd.cgi**",
                 "**restorefiled.cgi**", "**sslcertd.cgi**", "**8021xconfigd.cgi**", "**testd.cgi**", "**mountd.cgi**",
                 "**listd.cgi**", "config/network.cgi**", "config/pppoe.cgi**", "config/ddns.cgi**",
                 "config/upnp.cgi**", "config/httpport.cgi**", "config/https.cgi**", "config/acces_list.cgi**",
                 "config/acces.cgi**", "config/motion.cgi**", "config/audio_detection.cgi**",
                 "users/env_sound_lv.cgi**", "config/io.cgi**", "config/ioreconfig.cgi**"});
    live.insert({"config/sensor_info.cgi**", "config/sensor.cgi**", "config/sensor_reset.cgi**", "config/audio.cgi**",
                 "config/mic.cgi**", "config/speaker.cgi**", "config/irled.cgi**", "config/icr.cgi**"});
    live.insert({"image/jpeg.cgi**", "image2/jpeg.cgi**", "video/mjpg.cgi**", "audio/QRAS.cgi**",
                 "video/video.cgi**", "dev/speaker.cgi**", "video/QRVS-H264.cgi**", "video/QRVS-H265.cgi**",
                 "audio/QRAS-ULAW.cgi**", "audio/QRAS-AAC.cgi**", "audio/audio.cgi**", "common/dgtalkie_info.cgi**",
                 "config/rtspurl.cgi**", "image/dms.cgi**"});
    live.insert({"config/notify.cgi**", "config/notify_stream.cgi**", "**notifyhtml.cgi**"});
    live.insert({"**toserverd.cgi**", "**eventhtmldatad.cgi**"});
    live.insert({"**toserverd.cgi**"});
    live.insert({"cgi/admin/recorder.cgi**"});
    live.insert({"cgi/admin/media.cgi**"});
    live.insert({"cgi/admin/server.cgi**"});
    live.insert({"config/eventsetup.cgi**"});
    live.insert({"cgi/admin/event_rule.cgi**"});
    live.insert({"cgi/admin/recorder.cgi**", "cgi/admin/adv_snapshot_cont.cgi**", "cgi/admin/adv_do.cgi**",
                 "cgi/admin/videoclip.cgi**"});
    live.insert({"config/datetime.cgi**", "config/user_list.cgi**", "config/user_mod.cgi**",
                 "config/user_del.cgi**", "config/group_list.cgi**", "config/stream_info.cgi**",
                 "users/stream_info.cgi**", "config/video_type.cgi**", "config/video.cgi**",
                 "config/stream_auth.cgi**"});
    live.insert({"config/ptz_info.cgi**", "config/ptz_pos.cgi**", "config/ptz_move.cgi**", "config/ptz_move_rel.cgi**", "config/ptz_home.cgi**", "config/focus_type.cgi**", "config/manual_focus.cgi**", "config/ptz_privilege.cgi**", "config/focus_info.cgi**", "config/focus_pos.cgi**", "config/focus_act.cgi**", "config/ptz_direction.cgi**", "config/digital_ptz_pos.cgi**", "config/digital_ptz_preset.cgi**", "config/digital_ptz_move.cgi**", "config/digital_ptz_move_rel.cgi**", "config/digital_ptz_autopan.cgi**", "config/digital_ptz_sequence.cgi**", "config/digital_ptz_sequence_list.cgi**", "config/digital_ptz_preset_list.cgi**", "config/digital_ptz_direction.cgi**", "config/scheduled_reboot.cgi**", "config/syslog.cgi**", "config/event_log.cgi**", "config/timestamp.cgi**", "greece/zeus**", "greece/rhea**"});
    live.insert({"config/firmwareupgrade.cgi**", "config/system_reboot.cgi**", "config/system_reset.cgi**",
                 "**factorydefaultd.cgi**", "config/sdcard.cgi**", "config/sdcard_format.cgi**",
                 "config/sdcard_list.cgi**", "config/sdcard_download.cgi**", "config/sdcard_delete.cgi**",
                 "config/privacymask_info.cgi**", "config/privacymask.cgi**", "config/thermal_detection.cgi",
                 "config/ir_ill_dist.cgi**"});
    live.insert({"cgi/admin/recording.cgi**"});
    for (const MimeRowData &r : rows) {
        SCOPED_TRACE(r.pattern);
        EXPECT_TRUE(r.input.fn || r.input.not_built || r.output.fn || r.output.not_built) << "a row names a handler";
        bool marked = r.input.not_built || r.output.not_built;
        EXPECT_EQ(marked, !live.count(r.pattern));
        for (const char *name : {r.input.not_built, r.output.not_built})
            if (name) {
                EXPECT_TRUE(camcgi::is_marked(name)) << name << " is listed as not built";
            }
    }

    const MimeRowData &configd = rows[index_of(rows, "config/configd.cgi**")];
    EXPECT_EQ(configd.input.fn, param_cgi_in);
    EXPECT_EQ(configd.output.fn, param_cgi_out);
    const MimeRowData &webinfo = rows[index_of(rows, "**querywebinfo.cgi**")];
    EXPECT_EQ(webinfo.input.fn, g_F_n_QueryWebInfoCGIIn);
    EXPECT_EQ(webinfo.output.fn, g_S_QueryWebInfoCGIOut);
    for (const char *file : kFileRows) {
        const MimeRowData &r = rows[index_of(rows, file)];
        SCOPED_TRACE(file);
        bool download = std::string(file) == "**.dmg" || std::string(file) == "**.exe" || std::string(file) == "**.cab";
        EXPECT_EQ(r.input.fn, download ? nullptr : do_file_preprocess);
        EXPECT_EQ(r.output.fn, do_file_with_thread);
    }
}

TEST(SecondFlavourTables, ExportedTablesHoldEveryRowAndTheCacheTexts)
{
    EXPECT_STREQ(vg_sNoCache, "Cache-Control: no-cache,no-store\r\nPragma: no-cache\r\nExpires: 0");
    EXPECT_STREQ(vg_sCache, "Cache-Control: max-age=3600, must-revalidate");
    EXPECT_STREQ(vg_tMimeBraskWebHandlers[kBraskWebHandlerRows].pattern, "");
    EXPECT_STREQ(vg_tMimeKiropHandlers[kKiropHandlerRows].pattern, "");
    EXPECT_EQ(vg_tMimeBraskWebHandlers[0].extra_header, vg_sNoCache);
    std::span<const MimeRowData> rows = camcgi::kirop_rows();
    for (size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(rows[i].pattern);
        EXPECT_STREQ(vg_tMimeKiropHandlers[i].pattern, rows[i].pattern);
        EXPECT_EQ(vg_tMimeKiropHandlers[i].extra_header, rows[i].no_cache ? vg_sNoCache : nullptr);
    }
}
