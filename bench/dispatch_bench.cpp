// Measures the row search of the dispatcher and the parsing of a long query.
#include "camcgi/httpd.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {
// The CGI and file patterns of the first flavour's CGI table, in table order.
const char *const kPatterns[] = {
    "**folderlist.cgi**",
    "**recordlist.cgi**",
    "**setosd.cgi**",
    "**test.cgi**",
    "**queryptzlogin.cgi**",
    "**input.cgi**",
    "**output.cgi**",
    "**virtualinput.cgi**",
    "**serverreport.cgi**",
    "**connectionlog.cgi**",
    "**systemlog.cgi**",
    "**systemlogdownload.cgi**",
    "**ipfilter.cgi**",
    "**cmd.cgi**",
    "**time.cgi**",
    "**port.cgi**",
    "**listcontinuous.cgi**",
    "**recoverrecordinglist.cgi**",
    "**list.cgi**",
    "**playcontinuousmp4.cgi**",
    "**playcontinuous.cgi**",
    "**playmp4.cgi**",
    "**play.cgi**",
    "**removecontinuous.cgi**",
    "**remove.cgi**",
    "**mount.cgi**",
    "**format.cgi**",
    "**image_default.cgi**",
    "**restartcontinuous.cgi**",
    "**iscsi.cgi**",
    "**wps.cgi**",
    "**trigger.cgi**",
    "**eventdetectiondata.cgi**",
    "**sslcertificate.cgi**",
    "**exportcert.cgi**",
    "**exportcsr.cgi**",
    "**sslcert.cgi**",
    "**uploadaudio.cgi**",
    "**uploadfile.cgi**",
    "**sm.srv**",
    "**autoupdate.cgi**",
    "**openvpnconfig.cgi**",
    "**8021xconfig.cgi**",
    "**innerusrgrp.cgi**",
    "**usrgrp.cgi**",
    "**hardfactorydefault.cgi**",
    "**factorydefault.cgi**",
    "**backup.cgi**",
    "**restore.cgi**",
    "**restorefile.cgi**",
    "**reqfwupgrade.cgi**",
    "**firmwareupgrade.cgi**",
    "**reboot.cgi**",
    "**bind.cgi**",
    "**message.cgi**",
    "**playwav.cgi**",
    "**initialusrgrp.cgi**",
    "**changehttpport.cgi**",
    "**toserver.cgi**",
    "**ctrlserveraudioout.cgi**",
    "**gettime.cgi**",
    "**eventhtmldata.cgi**",
    "js/jquery-1.10.2.min.map",
    "**.ts",
    "**.m3u8",
    "**.dmg",
    "**.exe",
    "**.cab",
    "**.lpk",
    "**.css",
    "**.gif",
    "**.jpg",
    "**.png",
    "**.js",
    "**.txt",
    "**ConfigMng",
    "**version.shtml",
    "**innerconfigptz.cgi**",
    "**getparam.cgi**",
    "**innerconfig.cgi**",
    "**config.cgi**",
    "**onvif.cgi**",
    "**userdeftext.cgi**",
    "**setparam.cgi**",
    "**configptz.cgi**",
    "**ptz.cgi**",
    "**fisheyectrl.cgi**",
    "**ptzupdate.cgi**",
    "**ptzadmin.cgi**",
    "**ptzparam.cgi**",
    "**ptzqueue.cgi**",
    "**ptzdc.cgi**",
    "**overlayimage.cgi**",
    "**querylogin.cgi**",
    "**resolution.cgi**",
    "**videostatus.cgi**",
    "**pemurivadefault.cgi**",
    "**kvd.cgi**",
    "**image.jpg**",
    "**image.cgi**",
    "**video.mjpg**",
    "**stream.cgi**",
    "**jpegvideo.cgi**",
    "**video.cgi**",
    "**videobase64.cgi**",
    "**video.sdp**",
    "**media.sdp**",
    "**restart_stream.cgi**",
    "**mpeg4_statistics.cgi**",
    "**motion.cgi**",
    "**audiodetection.cgi**",
    "**facedetection.cgi**",
    "**vmd.cgi**",
    "**cameratampering.cgi**",
    "**crosslinedetection.cgi**",
    "**objdetection.cgi**",
    "**modata.cgi**",
    "**fromserver.cgi**",
    "**encrypt.cgi**",
    "/",
};

// Walks the table as the dispatcher does and returns the index of the first matching row.
int find(const char *text)
{
    int i = 0;
    for (const char *p : kPatterns) {
        if (match(p, text))
            return i;
        ++i;
    }
    return -1;
}

void BM_MatchFirstRow(benchmark::State &state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(find("cgi-bin/folderlist.cgi"));
}
BENCHMARK(BM_MatchFirstRow);

void BM_MatchLastRow(benchmark::State &state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(find("index.html"));  // "/" is last and nothing before it matches
}
BENCHMARK(BM_MatchLastRow);

void BM_MatchStaticFile(benchmark::State &state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(find("js/lib/jquery.ui.widget.min.js"));
}
BENCHMARK(BM_MatchStaticFile);

void BM_InitCgiLongQuery(benchmark::State &state)
{
    std::string query;
    for (int i = 0; query.size() < 9999; ++i)
        query += "Image.I0.Text" + std::to_string(i) + "=value%20" + std::to_string(i) + "&";
    query.resize(9999);
    std::vector<char> buf(query.size() + 1);
    for (auto _ : state) {
        std::copy(query.begin(), query.end(), buf.begin());
        buf.back() = '\0';
        init_cgi(buf.data());
        benchmark::DoNotOptimize(get_cgi("Image.I0.Text7"));
        init_cgi(nullptr);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * 9999);
}
BENCHMARK(BM_InitCgiLongQuery);
}
