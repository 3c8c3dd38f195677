#include "settings/appliers.h"
#include "settings/onvif_profiles.h"
#include "settings/pipeline.h"
#include "tests/settings/pipeline_fixture.h"
#include "tests/support/fifo_reader.h"

#include <map>
#include <memory>
#include <string>

namespace {

using Settings = std::map<std::string, std::string>;

// Three ONVIF profiles, each with its own video configuration; the audio configurations are free.
const Settings kOnvif = {
    {"Properties.DynamicParam.MaxONVIFProfile", "3"},
    {"Onvif.Profile1.Name", "P1"},
    {"Onvif.Profile2.Name", "P2"},
    {"Onvif.Profile3.Name", "P3"},
    {"Onvif.Profile1.AudioEncoderConfigEnabled", "no"},
    {"Onvif.Profile2.AudioEncoderConfigEnabled", "no"},
    {"Onvif.Profile3.AudioEncoderConfigEnabled", "no"},
    {"Onvif.Profile2.Multicast.DefaultAddress", "239.1.1.2"},
    {"Onvif.Profile2.Multicast.DefaultPort", "6002"},
    {"Onvif.VideoEncoderConfig1.OwnerProfile", "1"},
    {"Onvif.VideoEncoderConfig2.OwnerProfile", "2"},
    {"Onvif.VideoEncoderConfig3.OwnerProfile", "3"},
    {"Onvif.VideoEncoderConfig2.Multicast.TTL", "9"},
    {"Onvif.VideoEncoderConfig1.Quality", "50"},
};

Settings with(Settings base, const Settings &more)
{
    for (const auto &[k, v] : more)
        base[k] = v;
    return base;
}

class OnvifCgi : public SettingsPipeline {
protected:
    void start(const Settings &settings)
    {
        SettingsPipeline::start(settings);
        make_dirs("/tmp/onvif");
        for (const char *pipe : {"/tmp/stream", "/tmp/onvif/onvifpipe"}) {
            pipes_[pipe] = std::make_unique<FifoReader>(root.path(pipe));
            ASSERT_TRUE(pipes_[pipe]->ok()) << pipe;
        }
    }
    // The request as the dispatcher hands it: the input function parses, the output one answers.
    std::string request(const std::string &query)
    {
        url_ = "/onvif.cgi?" + query;
        EXPECT_EQ(onvif_cgi_in("GET", url_.c_str(), &conn, nullptr, 0), CGI_DONE);
        onvif_cgi_out(url_.c_str() + 1, &conn);
        return reply();
    }
    std::string pipe_text(const char *path) { return pipes_.at(path)->take(); }

private:
    std::map<std::string, std::unique_ptr<FifoReader>> pipes_;
    std::string url_;
};

TEST_F(OnvifCgi, AQualityChangeDropsTheSessionsAndNamesItsProfile)
{
    start(kOnvif);
    EXPECT_EQ(request("action=update&Onvif.VideoEncoderConfig1.Quality=70"), "OK\r\n");
    EXPECT_STREQ(conn.reply_content_type, "text/plain");
    EXPECT_EQ(get("Onvif.VideoEncoderConfig1.Quality"), "70");
    EXPECT_EQ(pipe_text("/tmp/stream"), "teardown_rtsp\n");
    EXPECT_EQ(pipe_text("/tmp/onvif/onvifpipe"), "reconfig|1\n");
    EXPECT_EQ(tags(), "") << "no restart is queued without a page";

    EXPECT_EQ(request("action=update&Onvif.VideoEncoderConfig1.Quality=70&Onvif.VideoEncoderConfig3.Resolution=640x480"
                      "&Onvif.VideoEncoderConfig2.H264.GovLength=60"),
              "OK\r\n");
    EXPECT_EQ(pipe_text("/tmp/onvif/onvifpipe"), "reconfig|2,3\n") << "an unchanged field changes nothing";
    EXPECT_EQ(pipe_text("/tmp/stream"), "teardown_rtsp\n");

    EXPECT_EQ(request("action=update&Onvif.VideoEncoderConfig1.Quality=70"), "OK\r\n");
    EXPECT_EQ(pipe_text("/tmp/onvif/onvifpipe"), "");
    EXPECT_EQ(pipe_text("/tmp/stream"), "teardown_rtsp\n") << "an update always drops the sessions";
}

TEST_F(OnvifCgi, OnlyUpdatesStoreAndOnlyValidFieldsOfExistingProfiles)
{
    start(with(kOnvif, {{"Onvif.Profile3.Name", ""}}));
    EXPECT_EQ(request("action=list&Onvif.VideoEncoderConfig1.Quality=70"), "OK\r\n");
    EXPECT_EQ(get("Onvif.VideoEncoderConfig1.Quality"), "50");
    EXPECT_EQ(pipe_text("/tmp/stream"), "");
    EXPECT_EQ(pipe_text("/tmp/onvif/onvifpipe"), "");

    EXPECT_EQ(request("action=update&Onvif.VideoEncoderConfig1.Quality=loud&Onvif.VideoEncoderConfig1.Resolution=a%0Db"
                      "&Onvif.VideoEncoderConfig1.Multicast.Address=239.0.0.300&Onvif.VideoEncoderConfig3.Quality=10"
                      "&Onvif.Profile1.Name="),
              "OK\r\n");
    EXPECT_EQ(get("Onvif.VideoEncoderConfig1.Quality"), "50");
    EXPECT_EQ(get("Onvif.VideoEncoderConfig1.Resolution"), "");
    EXPECT_EQ(get("Onvif.VideoEncoderConfig1.Multicast.Address"), "");
    EXPECT_EQ(get("Onvif.VideoEncoderConfig3.Quality"), "") << "profile 3 has not been made";
    EXPECT_EQ(get("Onvif.Profile1.Name"), "P1") << "a profile keeps a name";
    EXPECT_EQ(pipe_text("/tmp/onvif/onvifpipe"), "");
}

TEST_F(OnvifCgi, AttachAndDetachAudioKeepCountsAndOwners)
{
    start(kOnvif);
    EXPECT_EQ(request("action=update&Onvif.Profile2.AudioEncoderConfigEnabled=yes"), "OK\r\n");
    EXPECT_EQ(get("Onvif.Profile2.AudioEncoderConfigEnabled"), "yes");
    EXPECT_EQ(get("Onvif.Profile2.AudioSourceConfigEnabled"), "yes");
    EXPECT_EQ(get("Onvif.AudioEncoderConfig1.UseCount"), "1");
    EXPECT_EQ(get("Onvif.AudioSourceConfig.UseCount"), "1");
    EXPECT_EQ(get("Onvif.AudioEncoderConfig1.OwnerProfile"), "2");
    EXPECT_EQ(get("Onvif.AudioEncoderConfig1.Multicast.Address"), "239.1.1.2");
    EXPECT_EQ(get("Onvif.AudioEncoderConfig1.Multicast.Port"), "6002");
    EXPECT_EQ(get("Onvif.AudioEncoderConfig1.Multicast.TTL"), "9") << "the video TTL serves the audio too";
    EXPECT_EQ(pipe_text("/tmp/onvif/onvifpipe"), "reconfig|2\n");
    EXPECT_EQ(find_onvif_configuration_index(2, 0), 1);

    // Profile 3 attaches too: configuration 1 is taken, so it gets configuration 2.
    request("action=update&Onvif.Profile3.AudioEncoderConfigEnabled=yes");
    EXPECT_EQ(get("Onvif.AudioEncoderConfig2.OwnerProfile"), "3");
    EXPECT_EQ(get("Onvif.AudioSourceConfig.UseCount"), "2");

    // An attached profile takes its audio multicast settings and keeps them as its defaults.
    request("action=update&Onvif.AudioEncoderConfig1.Multicast.Address=239.9.9.9");
    EXPECT_EQ(get("Onvif.AudioEncoderConfig1.Multicast.Address"), "239.9.9.9");
    EXPECT_EQ(get("Onvif.Profile2.Multicast.DefaultAddress"), "239.9.9.9");
    EXPECT_EQ(pipe_text("/tmp/onvif/onvifpipe"), "reconfig|2\n") << "profile 3 had no multicast settings to change";

    EXPECT_EQ(request("action=update&Onvif.Profile2.AudioEncoderConfigEnabled=no"), "OK\r\n");
    EXPECT_EQ(get("Onvif.Profile2.AudioEncoderConfigEnabled"), "no");
    EXPECT_EQ(get("Onvif.Profile2.AudioSourceConfigEnabled"), "no");
    EXPECT_EQ(get("Onvif.AudioEncoderConfig1.UseCount"), "0");
    EXPECT_EQ(get("Onvif.AudioSourceConfig.UseCount"), "1");
    EXPECT_EQ(get("Onvif.AudioEncoderConfig1.OwnerProfile"), "");
    EXPECT_EQ(find_onvif_configuration_index(2, 0), -1);

    // A count never goes below 0.
    nvram_set("Onvif.AudioEncoderConfig2.UseCount", "");
    nvram_set("Onvif.AudioSourceConfig.UseCount", "0");
    request("action=update&Onvif.Profile3.AudioEncoderConfigEnabled=off");
    EXPECT_EQ(get("Onvif.Profile3.AudioEncoderConfigEnabled"), "no");
    EXPECT_EQ(get("Onvif.AudioEncoderConfig2.UseCount"), "0");
    EXPECT_EQ(get("Onvif.AudioSourceConfig.UseCount"), "0");
}

TEST_F(OnvifCgi, NoFreeAudioConfigurationAttachesTheFirst)
{
    start(with(kOnvif, {{"Onvif.AudioEncoderConfig1.OwnerProfile", "1"},
                        {"Onvif.AudioEncoderConfig2.OwnerProfile", "3"},
                        {"Onvif.AudioEncoderConfig3.OwnerProfile", "3"},
                        {"Onvif.AudioEncoderConfig1.UseCount", "1"}}));
    EXPECT_EQ(get_onvif_configuration_nousing(0), 0);
    EXPECT_EQ(get_onvif_configuration_nousing(1), 0);
    request("action=update&Onvif.Profile2.AudioEncoderConfigEnabled=yes");
    EXPECT_EQ(get("Onvif.AudioEncoderConfig1.OwnerProfile"), "1,2");
    EXPECT_EQ(get("Onvif.AudioEncoderConfig1.UseCount"), "2");
}

TEST_F(OnvifCgi, ConfigurationLookups)
{
    start(with(kOnvif, {{"Onvif.VideoEncoderConfig1.OwnerProfile", "12,3"}, {"Onvif.VideoEncoderConfig2.OwnerProfile", ""},
                        {"Onvif.VideoEncoderConfig3.OwnerProfile", "1,2"}}));
    EXPECT_EQ(find_onvif_configuration_index(3, 1), 1);
    EXPECT_EQ(find_onvif_configuration_index(1, 1), 3) << "12 is not 1";
    EXPECT_EQ(find_onvif_configuration_index(4, 1), -1);
    EXPECT_EQ(get_onvif_configuration_nousing(1), 2);
    EXPECT_EQ(get_onvif_configuration_nousing(0), 1);
    nvram_set("Properties.DynamicParam.MaxONVIFProfile", "0");
    EXPECT_EQ(find_onvif_configuration_index(3, 1), -1);
    EXPECT_EQ(get_onvif_configuration_nousing(1), 0);
}

TEST_F(OnvifCgi, RedirectsOutsideThePageTreeOrTooLongAreRefusedBeforeAnyChange)
{
    start(kOnvif);
    const std::string long_page = std::string(130, 'a') + ".asp";
    for (const std::string &page : {std::string("../../etc/x.asp"), long_page}) {
        SCOPED_TRACE(page.substr(0, 20));
        // The page check of param.cgi: refused (answered missing or unauthorized), nothing set.
        const std::string url = "/onvif.cgi?action=update&Onvif.VideoEncoderConfig1.Quality=60&redirect=" + page;
        EXPECT_NE(onvif_cgi_in("GET", url.c_str(), &conn, nullptr, 0), CGI_DONE);
        const std::string answer = reply();
        EXPECT_TRUE(answer.find("404 Not Found") != std::string::npos || answer.find("401 Unauthorized") != std::string::npos)
            << answer;
        EXPECT_EQ(conn.taken_over, 0);
        EXPECT_EQ(get("Onvif.VideoEncoderConfig1.Quality"), "50");
    }
    EXPECT_EQ(request("action=update&redirect=setup.txt"), "OK\r\n") << "not a page: the short answer";
}

TEST_F(OnvifCgi, VideoProfileIsCopiedIntoItsEncoderConfiguration)
{
    start({{"Image.I0.Appearance2.Format", "h265"},        {"Image.I0.Appearance2.Resolution", "1920x1080"},
           {"Image.I0.Appearance2.Compression", "60"},      {"Image.I0.Stream2.FPS", "25"},
           {"Image.I0.RateControl2.TargetBitrate", "3000"}, {"Image.I0.MPEG2.PCount", "50"},
           {"Image.I0.Appearance2.H264Profile", "Main"},    {"Network.RTP.R2.VideoAddress", "239.2.2.2"},
           {"Network.RTP.R2.VideoPort", "7000"},            {"Network.RTP.R2.VideoTTL", "3"},
           {"Network.RTP.R2.AudioAddress", "239.2.2.3"},    {"Network.RTP.R2.AudioPort", "7002"},
           {"Network.RTP.R2.AudioTTL", "4"},                {"Onvif.VideoEncoderConfig2.Resolution", "1920X1080"}});
    g_S_UpdateONVIFParam(2);
    const Settings expected = {{"Onvif.VideoEncoderConfig2.Encoding", "h264"},
                               {"Onvif.VideoEncoder2Config2.Encoding", "h265"},
                               {"Onvif.VideoEncoderConfig2.Resolution", "1920X1080"},
                               {"Onvif.VideoEncoderConfig2.Quality", "60"},
                               {"Onvif.VideoEncoderConfig2.RateControl.FrameRateLimit", "25"},
                               {"Onvif.VideoEncoderConfig2.RateControl.BitrateLimit", "3000"},
                               {"Onvif.VideoEncoderConfig2.H264.GovLength", "50"},
                               {"Onvif.VideoEncoderConfig2.H264.Profile", "Main"},
                               {"Onvif.VideoEncoderConfig2.Multicast.Address", "239.2.2.2"},
                               {"Onvif.VideoEncoderConfig2.Multicast.Port", "7000"},
                               {"Onvif.VideoEncoderConfig2.Multicast.TTL", "3"},
                               {"Onvif.AudioEncoderConfig2.Multicast.Address", "239.2.2.3"},
                               {"Onvif.AudioEncoderConfig2.Multicast.Port", "7002"},
                               {"Onvif.AudioEncoderConfig2.Multicast.TTL", "4"}};
    for (const auto &[k, v] : expected)
        EXPECT_EQ(get(k.c_str()), v) << k;

    nvram_set("Image.I0.Appearance2.Format", "mjpeg");
    g_S_UpdateONVIFParam(2);
    EXPECT_EQ(get("Onvif.VideoEncoderConfig2.Encoding"), "mjpeg");
    EXPECT_EQ(get("Onvif.VideoEncoder2Config2.Encoding"), "mjpeg");
}

TEST_F(OnvifCgi, ServiceSwitchesAndTheDvmRebuild)
{
    const Settings dvm = with(kOnvif, {{"Properties.Onvif.SupportDVM", "yes"},
                                       {"Properties.Onvif.DVMOnvifProfileNumList", "3|6"},
                                       {"Onvif.Version", "2.4"},
                                       {"Onvif.Enabled", "yes"},
                                       {"Onvif.Authentication", "digest"},
                                       {"Onvif.DVMMode", "no"}});
    start(dvm);
    param_nvram_set("Onvif.DVMMode", "yes");
    EXPECT_EQ(tags(), "[CONFIG_CHANGE][ONVIF_CHANGE]");
    EXPECT_FALSE(nvram_get("Onvif.Profile1.Name")) << "the group is rebuilt by the ONVIF service";
    EXPECT_FALSE(nvram_get("Onvif.VideoEncoderConfig1.OwnerProfile"));
    EXPECT_EQ(get("Onvif.Version"), "2.4");
    EXPECT_EQ(get("Onvif.Enabled"), "yes");
    EXPECT_EQ(get("Onvif.Authentication"), "digest");
    EXPECT_EQ(get("Onvif.DVMMode"), "yes");
    EXPECT_EQ(get("Properties.DynamicParam.MaxONVIFProfile"), "6");

    clear_tags();
    param_nvram_set("Onvif.DVMMode", "no");
    EXPECT_EQ(get("Properties.DynamicParam.MaxONVIFProfile"), "3");

    struct Case {
        const char *list, *mode, *count;
    } counts[] = {{"10|12", "no", "10"}, {"10|12", "yes", "12"}, {"4", "yes", "3"}, {"", "no", "3"}};
    for (const Case &c : counts) {
        SCOPED_TRACE(std::string(c.list) + " " + c.mode);
        nvram_set("Properties.DynamicParam.MaxONVIFProfile", "3");
        nvram_set("Properties.Onvif.DVMOnvifProfileNumList", c.list);
        set_dvm_param(std::string(c.mode) == "yes");
        EXPECT_EQ(get("Properties.DynamicParam.MaxONVIFProfile"), c.count);
    }

    clear_tags();
    nvram_set("Properties.Onvif.SupportDVM", "no");
    nvram_set("Onvif.Profile1.Name", "P1");
    param_nvram_set("Onvif.DVMMode", "yes");
    EXPECT_EQ(tags(), "");
    EXPECT_EQ(get("Onvif.Profile1.Name"), "P1");
    param_nvram_set("Onvif.Version", "2.6");
    EXPECT_EQ(tags(), "");
    param_nvram_set("Onvif.Enabled", "no");
    EXPECT_EQ(tags(), "[CONFIG_CHANGE][ONVIF_CHANGE]");
    clear_tags();
    param_nvram_set("PTZ.SerDrivers.Ser0Driver", "pelco-d");
    EXPECT_EQ(tags(), "[ONVIF_PTZ_CHANGE][SERIAL_RESTART]");
}

}  // namespace
