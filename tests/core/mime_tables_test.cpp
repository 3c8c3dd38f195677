#include "camcgi/httpd.h"
#include "core/http_auth.h"
#include "core/mime_tables.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <set>
#include <span>
#include <string>
#include <vector>

using namespace camcgi;

namespace {
// Page table, by authentication and level, in table order within each group.

const char *const kWebNoAuth[] = {
    "index.asp", "asp/setlogin.asp", "3Gipcam.asp", "asp/3Gsetting.asp", "asp/3Gzoomin.asp",
    "asp/progress.asp", "edevicedesc.xml",
};

const char *const kWebAdmin[] = {
    "asp/ATETesting.asp", "asp/set.asp", "asp/FullSet.asp", "asp/https.asp", "asp/network.asp",
    "asp/wireless.asp", "asp/ddns.asp", "asp/sip.asp", "asp/pppoe.asp", "asp/streaming.asp",
    "asp/upnp.asp", "asp/bonjour.asp", "asp/onvif.asp", "asp/gb28181.asp", "asp/ipfilter.asp",
    "asp/ipnotify.asp", "asp/image.asp", "asp/scn.asp", "asp/exposure.asp", "asp/focus.asp",
    "asp/ptzsetting.asp", "asp/preset.asp", "asp/fisheyepreset.asp", "asp/tour.asp", "asp/system.asp",
    "asp/datetime.asp", "asp/osd.asp", "asp/sd.asp", "asp/samba.asp", "asp/profile.asp",
    "asp/audio.asp", "asp/email.asp", "asp/ftp.asp", "asp/tcp.asp", "asp/http.asp", "asp/roi.asp",
    "asp/motionloader.asp", "asp/cellmotionmain.asp", "asp/cellmotion.asp", "asp/motion.asp",
    "asp/wizard_zirud_setup2.asp", "asp/motionmain.asp", "asp/mo.asp", "asp/event.asp",
    "asp/portstatus.asp", "asp/portstatusmain.asp", "asp/ipv6.asp", "asp/recording.asp",
    "asp/record.asp", "asp/continuousrecording.asp", "asp/privacymask.asp", "asp/colormenu.asp",
    "asp/continuousrecordinglist.asp", "asp/play.asp", "asp/overlayimage.asp", "asp/networkshare.asp",
    "asp/tamperingmain.asp", "asp/tampering.asp", "asp/colordetection.asp", "asp/focusdetection.asp",
    "asp/brightnessdetection.asp", "asp/audiodetection.asp", "asp/audiodetectionmain.asp",
    "asp/facedetection.asp", "asp/facedetectionmain.asp", "asp/mobilephonenotify.asp",
    "asp/onvifprofile.asp", "asp/aoi.asp", "asp/snmp.asp", "asp/crosslinemain.asp",
    "asp/crossline.asp", "asp/objdetectionmain.asp", "asp/objdetection.asp", "asp/vmdmain.asp",
    "asp/vmd.asp", "asp/QoS.asp", "asp/CoS.asp", "asp/pemuriod.asp", "asp/pemurifd.asp",
    "asp/pemurita.asp", "asp/pemuridis.asp", "asp/pixelcounter.asp", "asp/testmain.asp",
    "asp/openvpn.asp", "asp/8021x.asp", "asp/advancedimage.asp", "asp/iSCSI.asp", "asp/audiofile.asp",
    "asp/sdfile.asp", "asp/swiper.asp", "asp/test.asp", "asp/hls.asp", "asp/timelapse.asp",
    "asp/timelapsefile.asp", "admin/*.asp", "**.asp**",
};

const char *const kWebViewer[] = {
    "asp/toppage.asp", "asp/header_right.asp", "asp/header_left.asp", "asp/header_mid.asp",
    "asp/view.asp", "play_mjpeg.asp", "viewer/*.asp",
};

const char *const kWebSuper[] = {
    "asp/maintenance.asp", "asp/qeltptz.asp", "asp/user.asp", "factory.asp", "asp/factory_item.asp",
    "asp/factory_mac.asp", "root/*.asp",
};

// Page rows with www_mode 1.

const char *const kWebModeOne[] = {
    "asp/https.asp", "asp/network.asp", "asp/ddns.asp", "asp/sip.asp", "asp/pppoe.asp",
    "asp/streaming.asp", "asp/upnp.asp", "asp/bonjour.asp", "asp/onvif.asp", "asp/gb28181.asp",
    "asp/ipfilter.asp", "asp/ipnotify.asp", "asp/image.asp", "asp/exposure.asp", "asp/system.asp",
    "asp/maintenance.asp", "asp/qeltptz.asp", "asp/sd.asp", "asp/samba.asp", "asp/audio.asp",
    "asp/email.asp", "asp/ftp.asp", "asp/tcp.asp", "asp/http.asp", "asp/ipv6.asp", "factory.asp",
    "asp/factory_item.asp", "asp/factory_mac.asp", "asp/colormenu.asp", "asp/progress.asp",
    "asp/play.asp", "asp/networkshare.asp", "asp/tamperingmain.asp", "asp/tampering.asp",
    "asp/colordetection.asp", "asp/focusdetection.asp", "asp/brightnessdetection.asp",
    "asp/audiodetection.asp", "asp/audiodetectionmain.asp", "asp/snmp.asp", "asp/vmdmain.asp",
    "asp/vmd.asp", "asp/QoS.asp", "asp/CoS.asp", "asp/pemuriod.asp", "asp/pemurifd.asp",
    "asp/pemurita.asp", "asp/pemuridis.asp", "asp/pixelcounter.asp", "asp/8021x.asp",
    "asp/advancedimage.asp", "asp/iSCSI.asp", "asp/audiofile.asp", "asp/sdfile.asp",
};

// CGI table, by authentication and level, in table order within each group; "pattern|alternative".

const char *const kCgiAdmin[] = {
    "**folderlist.cgi**", "**recordlist.cgi**", "**setosd.cgi**", "**test.cgi**",
    // "virtualinput.cgi" stands before "input.cgi", whose pattern would otherwise take it.
    "**queryptzlogin.cgi**", "**virtualinput.cgi**", "**input.cgi**", "**output.cgi**",
    "**serverreport.cgi**", "**connectionlog.cgi**", "**systemlog.cgi**", "**systemlogdownload.cgi**",
    "**ipfilter.cgi**", "**cmd.cgi**", "**time.cgi**|**date.cgi**", "**port.cgi**",
    "**listcontinuous.cgi**", "**recoverrecordinglist.cgi**", "**list.cgi**",
    "**playcontinuousmp4.cgi**", "**playcontinuous.cgi**", "**playmp4.cgi**", "**play.cgi**",
    "**removecontinuous.cgi**", "**remove.cgi**", "**mount.cgi**", "**format.cgi**",
    "**image_default.cgi**", "**restartcontinuous.cgi**", "**iscsi.cgi**", "**wps.cgi**",
    "**trigger.cgi**", "**eventdetectiondata.cgi**", "**sslcertificate.cgi**", "**exportcert.cgi**",
    "**exportcsr.cgi**", "**sslcert.cgi**", "**uploadaudio.cgi**", "**uploadfile.cgi**", "**sm.srv**",
};

const char *const kCgiSuper[] = {
    "**autoupdate.cgi**", "**openvpnconfig.cgi**", "**8021xconfig.cgi**",
    "**innerusrgrp.cgi**|**innerpwdgrp.cgi**", "**usrgrp.cgi**|**pwdgrp.cgi**",
    "**hardfactorydefault.cgi**", "**factorydefault.cgi**", "**backup.cgi**", "**restore.cgi**",
    "**restorefile.cgi**", "**reqfwupgrade.cgi**", "**firmwareupgrade.cgi**|**fwupgrade.cgi**",
    "**reboot.cgi**|**restart.cgi**",
    // Deliberately the super user rather than the PTZ right of its neighbours: it reflashes the
    // PTZ device.
    "**ptzupdate.cgi**",
};

const char *const kCgiNoAuth[] = {
    "**bind.cgi**", "**message.cgi**", "**playwav.cgi**",
    "**initialusrgrp.cgi**|**initialpwdgrp.cgi**", "**changehttpport.cgi**",
    "**toserver.cgi**|**transmit.cgi**", "**ctrlserveraudioout.cgi**", "**gettime.cgi**",
    "**eventhtmldata.cgi**", "js/jquery-1.10.2.min.map", "**.ts", "**.m3u8", "**.dmg", "**.exe",
    "**.cab", "**.lpk", "**.css", "**.gif", "**.jpg", "**.png", "**.js", "**.txt", "**ConfigMng",
    "**version.shtml",
};

const char *const kCgiParamAdmin[] = {
    "**innerconfigptz.cgi**", "**getparam.cgi**", "**innerconfig.cgi**",
    "**config.cgi**|**param.cgi**", "**onvif.cgi**", "**userdeftext.cgi**", "**setparam.cgi**",
};

const char *const kCgiPtz[] = {
    "**configptz.cgi**|**ptzconfig.cgi**", "**ptz.cgi**", "**fisheyectrl.cgi**",
    "**ptzadmin.cgi**", "**ptzparam.cgi**", "**ptzqueue.cgi**", "**ptzdc.cgi**",
};

const char *const kCgiParamSuper[] = {
    "**overlayimage.cgi**",
};

const char *const kCgiViewer[] = {
    "**querylogin.cgi**", "**resolution.cgi**|**imagesize.cgi**", "**videostatus.cgi**",
    "**pemurivadefault.cgi**", "**kvd.cgi**", "**image.jpg**", "**image.cgi**", "**video.mjpg**",
    // "restart_stream.cgi" stands before "stream.cgi", whose pattern would otherwise take it.
    "**restart_stream.cgi**", "**stream.cgi**", "**jpegvideo.cgi**", "**video.cgi**",
    "**videobase64.cgi**", "**video.sdp**", "**media.sdp**", "**mpeg4_statistics.cgi**",
    "**motion.cgi**|**motiondata.cgi**", "**audiodetection.cgi**|**audiodetectiondata.cgi**",
    "**facedetection.cgi**|**facedetectiondata.cgi**", "**vmd.cgi**|**vmddata.cgi**",
    "**cameratampering.cgi**|**cameratamperingdata.cgi**",
    "**crosslinedetection.cgi**|**crosslinedetectiondata.cgi**",
    "**objdetection.cgi**|**objdetectiondata.cgi**", "**modata.cgi**",
    "**fromserver.cgi**|**receive.cgi**", "**encrypt.cgi**", "/",
};

// CGI rows by MIME type, in table order; nullptr for none.

const char *const kMimeTextPlain[] = {
    "**folderlist.cgi**", "**bind.cgi**", "**getparam.cgi**", "**message.cgi**", "**setparam.cgi**",
    "**setosd.cgi**", "**querylogin.cgi**", "**queryptzlogin.cgi**", "**virtualinput.cgi**",
    "**input.cgi**", "**output.cgi**", "**restorefile.cgi**", "**serverreport.cgi**", "**connectionlog.cgi**",
    "**systemlog.cgi**", "**resolution.cgi**", "**videostatus.cgi**", "**pemurivadefault.cgi**",
    "**kvd.cgi**", "**restart_stream.cgi**", "**video.sdp**", "**media.sdp**",
    "**mpeg4_statistics.cgi**", "**ptzupdate.cgi**", "**ptzadmin.cgi**", "**ptzparam.cgi**",
    "**ptzqueue.cgi**", "**cmd.cgi**", "**port.cgi**", "**exportcert.cgi**", "**exportcsr.cgi**",
    "**.lpk", "**.txt",
};

const char *const kMimeTextHtml[] = {
    "**recordlist.cgi**", "**autoupdate.cgi**", "**configptz.cgi**", "**openvpnconfig.cgi**",
    "**8021xconfig.cgi**", "**overlayimage.cgi**", "**ptz.cgi**", "**fisheyectrl.cgi**",
    "**innerusrgrp.cgi**", "**initialusrgrp.cgi**", "**usrgrp.cgi**", "**hardfactorydefault.cgi**",
    "**factorydefault.cgi**", "**restore.cgi**", "**reqfwupgrade.cgi**", "**firmwareupgrade.cgi**",
    "**reboot.cgi**", "**ipfilter.cgi**", "**gettime.cgi**", "**time.cgi**",
    "**recoverrecordinglist.cgi**", "**mount.cgi**", "**format.cgi**", "**image_default.cgi**",
    "**restartcontinuous.cgi**", "**wps.cgi**", "**trigger.cgi**", "**eventhtmldata.cgi**",
    "**eventdetectiondata.cgi**", "**encrypt.cgi**", "**sslcertificate.cgi**", "**sslcert.cgi**",
    "**uploadaudio.cgi**", "**uploadfile.cgi**", "**ConfigMng", "/",
};

const char *const kMimeNone[] = {
    "**innerconfigptz.cgi**", "**innerconfig.cgi**", "**config.cgi**", "**onvif.cgi**",
    "**userdeftext.cgi**", "**playwav.cgi**", "**changehttpport.cgi**", "**image.jpg**",
    "**image.cgi**", "**video.mjpg**", "**stream.cgi**", "**jpegvideo.cgi**", "**video.cgi**",
    "**videobase64.cgi**", "**motion.cgi**", "**audiodetection.cgi**", "**facedetection.cgi**",
    "**vmd.cgi**", "**cameratampering.cgi**", "**crosslinedetection.cgi**", "**objdetection.cgi**",
    "**modata.cgi**", "**toserver.cgi**", "**ctrlserveraudioout.cgi**", "**fromserver.cgi**",
    "**sm.srv**", "**.ts", "**.m3u8", "**version.shtml",
};

const char *const kMimeXJavascript[] = {
    "**test.cgi**",
};

const char *const kMimeOctetStream[] = {
    "**backup.cgi**", "**systemlogdownload.cgi**", "**playcontinuous.cgi**", "**play.cgi**", "**.dmg",
    "**.exe", "**.cab",
};

const char *const kMimeTextXml[] = {
    "**listcontinuous.cgi**", "**list.cgi**", "**removecontinuous.cgi**", "**remove.cgi**",
    "**iscsi.cgi**",
};

const char *const kMimeVideoMp4[] = {
    "**playcontinuousmp4.cgi**", "**playmp4.cgi**",
};

const char *const kMimeApplicationXml[] = {
    "**ptzdc.cgi**",
};

const char *const kMimeTextJavascript[] = {
    "js/jquery-1.10.2.min.map", "**.js",
};

const char *const kMimeTextCss[] = {
    "**.css",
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

// CGI rows without the no-cache text, besides every "**.<extension>" row.

const char *const kCgiWithoutNoCache[] = {
    "**playwav.cgi**", "**changehttpport.cgi**", "**backup.cgi**", "**image.jpg**", "**image.cgi**",
    "**video.mjpg**", "**stream.cgi**", "**jpegvideo.cgi**", "**video.cgi**", "**videobase64.cgi**",
    "**motion.cgi**", "**audiodetection.cgi**", "**facedetection.cgi**", "**vmd.cgi**",
    "**cameratampering.cgi**", "**crosslinedetection.cgi**", "**objdetection.cgi**", "**modata.cgi**",
    "**toserver.cgi**", "**ctrlserveraudioout.cgi**", "**fromserver.cgi**",
    "**playcontinuousmp4.cgi**", "**playcontinuous.cgi**", "**playmp4.cgi**", "**play.cgi**",
    "**eventhtmldata.cgi**", "**eventdetectiondata.cgi**", "**encrypt.cgi**", "**sslcertificate.cgi**",
    "**exportcert.cgi**", "**exportcsr.cgi**", "js/jquery-1.10.2.min.map", "**version.shtml",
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

const char *alt_of(const char *entry)
{
    const char *bar = std::strchr(entry, '|');
    return bar ? bar + 1 : nullptr;
}

const MimeRowData *find(std::span<const MimeRowData> rows, const std::string &pattern, size_t *index = nullptr)
{
    for (size_t i = 0; i < rows.size(); ++i)
        if (pattern == rows[i].pattern) {
            if (index)
                *index = i;
            return &rows[i];
        }
    return nullptr;
}

// Each group's rows stand in the table in the group's order, with its authentication and level.
void expect_groups(std::span<const MimeRowData> rows, const std::vector<Group> &groups)
{
    size_t total = 0;
    std::set<std::string> seen;
    for (const Group &g : groups) {
        size_t last = 0;
        bool first = true;
        for (const char *entry : g.rows) {
            std::string pattern = pattern_of(entry);
            SCOPED_TRACE(pattern);
            size_t at = 0;
            const MimeRowData *row = find(rows, pattern, &at);
            ASSERT_NE(row, nullptr);
            EXPECT_TRUE(first || at > last) << "out of order";
            first = false;
            last = at;
            EXPECT_EQ(row->auth, g.auth);
            if (g.auth) {
                EXPECT_EQ(row->access_level, g.level);
            }
            const char *alt = alt_of(entry);
            EXPECT_STREQ(row->alt_pattern ? row->alt_pattern : "", alt ? alt : "");
            EXPECT_TRUE(seen.insert(pattern).second) << "listed twice";
            ++total;
        }
    }
    EXPECT_EQ(total, rows.size());
}

// The first row whose pattern (or, with try_alternative, alternative) matches, as the dispatcher walks.
const MimeRowData *first_match(std::span<const MimeRowData> rows, const char *path, bool try_alternative)
{
    for (const MimeRowData &r : rows)
        if (match(r.pattern, path) || (try_alternative && r.alt_pattern && match(r.alt_pattern, path)))
            return &r;
    return nullptr;
}
}

TEST(MimeTables, PageTableAgainstTheListedRows)
{
    std::span<const MimeRowData> rows = web_handler_rows();
    ASSERT_EQ(rows.size(), kWebHandlerRows);
    expect_groups(rows, {{kWebNoAuth, nullptr, 0},
                         {kWebAdmin, do_auth, ACCESS_ADMIN},
                         {kWebViewer, do_auth, ACCESS_VIEWER},
                         {kWebSuper, do_auth, ACCESS_SUPER}});
    std::set<std::string> mode_one(std::begin(kWebModeOne), std::end(kWebModeOne));
    EXPECT_EQ(mode_one.size(), 54u);
    for (const MimeRowData &r : rows) {
        SCOPED_TRACE(r.pattern);
        EXPECT_EQ(r.www_mode, mode_one.count(r.pattern) ? 1 : 0);
        EXPECT_STREQ(r.mime_type, std::string(r.pattern) == "edevicedesc.xml" ? "text/xml" : "text/html");
        EXPECT_TRUE(r.no_cache);
        EXPECT_FALSE(r.input.fn || r.input.not_built);
        EXPECT_TRUE(r.output.fn || r.output.not_built);
    }
    EXPECT_STREQ(rows.back().pattern, "**.asp**");  // the catch-all page row stands last
}

TEST(MimeTables, CgiTableAgainstTheListedRows)
{
    std::span<const MimeRowData> rows = cgi_handler_rows();
    ASSERT_EQ(rows.size(), kCgiHandlerRows);
    expect_groups(rows, {{kCgiAdmin, do_auth, ACCESS_ADMIN},
                         {kCgiSuper, do_auth, ACCESS_SUPER},
                         {kCgiNoAuth, nullptr, 0},
                         {kCgiParamAdmin, do_param_auth, ACCESS_ADMIN},
                         {kCgiPtz, do_auth, ACCESS_PTZ},
                         {kCgiParamSuper, do_param_auth, ACCESS_SUPER},
                         {kCgiViewer, do_auth, ACCESS_VIEWER}});

    const std::map<std::string, std::span<const char *const>> by_mime = {
        {"text/plain", kMimeTextPlain},        {"text/html", kMimeTextHtml},
        {"", kMimeNone},                       {"application/x-javascript", kMimeXJavascript},
        {"application/octet-stream", kMimeOctetStream}, {"text/xml", kMimeTextXml},
        {"video/mp4", kMimeVideoMp4},          {"application/xml", kMimeApplicationXml},
        {"text/javascript", kMimeTextJavascript}, {"text/css", kMimeTextCss},
        {"image/gif", kMimeImageGif},          {"image/jpeg", kMimeImageJpeg},
        {"image/png", kMimeImagePng},
    };
    size_t typed = 0;
    for (const auto &[mime, patterns] : by_mime) {
        size_t last = 0;
        bool first = true;
        for (const char *p : patterns) {
            SCOPED_TRACE(p);
            size_t at = 0;
            const MimeRowData *row = find(rows, p, &at);
            ASSERT_NE(row, nullptr);
            EXPECT_STREQ(row->mime_type ? row->mime_type : "", mime.c_str());
            EXPECT_TRUE(first || at > last) << "out of order";
            first = false;
            last = at;
            ++typed;
        }
    }
    EXPECT_EQ(typed, rows.size());

    std::set<std::string> without(std::begin(kCgiWithoutNoCache), std::end(kCgiWithoutNoCache));
    for (const MimeRowData &r : rows) {
        std::string p = r.pattern;
        bool extension_row = p.rfind("**.", 0) == 0;
        SCOPED_TRACE(p);
        EXPECT_EQ(r.no_cache, !(without.count(p) || extension_row));
        EXPECT_EQ(r.www_mode, 0);
        EXPECT_TRUE(r.input.fn || r.input.not_built || r.output.fn || r.output.not_built);
    }
    EXPECT_EQ(find(rows, "**bind.cgi**")->access_level, static_cast<uint32_t>(ACCESS_VIEWER));
}

TEST(MimeTables, NoCacheTexts)
{
    EXPECT_STREQ(no_cache, "Cache-Control: no-cache,no-store\r\nPragma: no-cache\r\nExpires: 0");
    EXPECT_EQ(sizeof "Cache-Control: no-cache,no-store\r\nPragma: no-cache\r\nExpires: 0", 63u);
    EXPECT_STREQ(cache, "Cache-Control: max-age=3600, must-revalidate");
}

TEST(MimeTables, FirstMatchFollowsTheRowOrder)
{
    std::span<const MimeRowData> web = web_handler_rows();
    std::span<const MimeRowData> cgi = cgi_handler_rows();
    struct Case {
        std::span<const MimeRowData> rows;
        const char *path;
        bool try_alternative;
        const char *pattern;  // nullptr: no row
    } cases[] = {
        {web, "asp/user.asp", false, "asp/user.asp"},
        {web, "asp/view.asp", false, "asp/view.asp"},
        {web, "asp/unknown.asp", false, "**.asp**"},
        {web, "viewer/x.asp", false, "viewer/*.asp"},
        {web, "root/x.asp", false, "root/*.asp"},
        {web, "admin/x.asp", false, "admin/*.asp"},
        {cgi, "image.jpg", false, "**image.jpg**"},
        {cgi, "pics/a.jpg", false, "**.jpg"},
        {cgi, "param.cgi", false, nullptr},
        {cgi, "param.cgi", true, "**config.cgi**"},
        {cgi, "innerconfig.cgi", false, "**innerconfig.cgi**"},
        {cgi, "gettime.cgi", false, "**gettime.cgi**"},
        {cgi, "serverreport.cgi", false, "**serverreport.cgi**"},
        {cgi, "hardfactorydefault.cgi", false, "**hardfactorydefault.cgi**"},
        {cgi, "virtualinput.cgi", false, "**virtualinput.cgi**"},
        {cgi, "input.cgi", false, "**input.cgi**"},
        {cgi, "restart_stream.cgi", false, "**restart_stream.cgi**"},
        {cgi, "stream.cgi", false, "**stream.cgi**"},
        {cgi, "js/jquery-1.10.2.min.map", false, "js/jquery-1.10.2.min.map"},
        {cgi, "/", false, "/"},
    };
    for (const Case &c : cases) {
        const MimeRowData *row = first_match(c.rows, c.path, c.try_alternative);
        SCOPED_TRACE(c.path);
        EXPECT_STREQ(row ? row->pattern : "(none)", c.pattern ? c.pattern : "(none)");
    }
    EXPECT_STREQ(first_match(cgi, "js/jquery-1.10.2.min.map", false)->mime_type, "text/javascript");
}
