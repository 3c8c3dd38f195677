// The Kirop stream information, video type, video profile and stream access CGIs through
// camcgi-host on a BK3110 with signed sessions; the daemons played by the simulated camera's
// pipe, command and hand-off logs.
#include "tests/kirop/kirop_camera.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {
using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;

std::vector<std::string> sets(std::vector<std::string> keys)
{
    std::vector<std::string> args;
    for (std::string &k : keys) {
        args.push_back("--set");
        args.push_back(std::move(k));
    }
    return args;
}

// Three profiles: H264 1920x1080, MJPEG 640x360, H265 320x180; two audio profiles.
std::vector<std::string> three_profiles()
{
    return sets({"Properties.DynamicParam.MaxProfile=3", "Properties.Image.Format=h264,mjpeg,h265",
                 "Properties.Image.Resolution=1920x1080,1280x960,640x480,640x360,320x0",
                 "Image.I0.Appearance1.SupportFormat=h264,mjpeg", "Image.I0.Appearance2.SupportFormat=mjpeg",
                 "Image.I0.Appearance3.SupportFormat=h265,h264",
                 "Image.I0.Appearance1.SupportResolution=1920x1080,1280x960",
                 "Image.I0.Appearance2.SupportResolution=640x480,640x360",
                 "Image.I0.Appearance3.SupportResolution=320x180", "Image.I0.Appearance3.Format=h265",
                 "Image.I0.Appearance3.Resolution=320x180", "Image.I0.RateControl3.MaxFPS=30",
                 "Audio.A0.ProfileNum=2", "Audio.A0.Profile2Codec=g721", "AudioSource.A0.InputGain=40",
                 "AudioSource.A0.OutputGain=70"});
}

const char kBitrates[] = "64,128,200,256,512,1024,2048,4096,6144,8192";

std::string three_profile_reply()
{
    std::string b = kBitrates;
    std::string counting;
    for (int i = 1; i <= 30; ++i)
        counting += (i > 1 ? "," : "") + std::to_string(i);
    return "videos=MJPEG,H264,H265\r\ncodeclist1=MJPEG,H264\r\ncodeclist2=MJPEG\r\ncodeclist3=H264,H265\r\n"
           "audios=MU-LAW,G726\r\naspectratios=4:3,16:9\r\nresolutions=1920x1080,640x360\r\n"
           "resolutionlist1=1920x1080\r\nresolutionlist2=640x360\r\nresolutionlist3=320x180\r\n"
           "vbitrates=" + b + "\r\nvbitratelist1=" + b + "\r\nvbitratelist2=" + b + "\r\nvbitratelist3=" + b +
           "\r\ngoplengths=1...120\r\ncvbrbitrates=" + b + "\r\ncvbrbitratelist1=" + b + "\r\ncvbrbitratelist2=" + b +
           "\r\ncvbrbitratelist3=" + b + "\r\nqualitymodes=CBR,Fixquality,CVBR\r\nframerates=" + counting +
           "\r\nframeratelist1=" + counting + "\r\nframeratelist2=" + counting + "\r\nframeratelist3=" + counting +
           "\r\nqualities=Standard,Good,Excellent\r\nqualitylist1=Standard,Good,Excellent\r\n"
           "qualitylist2=Standard,Good,Excellent\r\nqualitylist3=Standard,Good,Excellent\r\n"
           "asamplerates=8\r\nasamplerates_MU-LAW=8\r\nasamplerates_G726=8\r\nabitrates=128\r\n"
           "abitrates_MU-LAW=64\r\nabitrates_G726=32\r\nmicvol=1...100\r\ncur_micvol=40\r\n"
           "speakervol=1...100\r\ncur_speakervol=70\r\nvprofileformat=1.5\r\nvprofilenum=3\r\n"
           "vprofile1=H264\r\nvprofileurl1=/video/QRVS-H264.cgi?profileid=1\r\nvprofileres1=1920x1080\r\n"
           "vprofile2=MJPEG\r\nvprofileurl2=/video/mjpg.cgi?profileid=2\r\nvprofileres2=640x360\r\n"
           "vprofile3=H265\r\nvprofileurl3=/video/QRVS-H265.cgi?profileid=3\r\nvprofileres3=320x180\r\n"
           "aprofilenum=2\r\naprofile1=MU-LAW\r\naprofileurl1=/audio/QRAS-ULAW.cgi\r\n"
           "aprofile2=G726\r\naprofileurl2=/audio/audio.cgi?profileid=2\r\nvban=\r\n\n\r\n";
}

TEST(KiropStreamInfo, TheWholeReplyForThreeProfilesAlsoForAViewer)
{
    KiropCamera cam(three_profiles());
    ASSERT_TRUE(cam.ready()) << cam.error();
    EXPECT_EQ(cam.body("/config/stream_info.cgi"), three_profile_reply());
    std::optional<HttpResponse> viewer = cam.viewer().get("/users/stream_info.cgi");
    ASSERT_TRUE(viewer);
    EXPECT_EQ(viewer->body, three_profile_reply());
    EXPECT_EQ(cam.viewer().get("/config/stream_info.cgi")->body, "resultcode=unauthorized\r\n\n\r\n");
}

// An "imx291" in the "1080P WDR" mode at 30 frames per second, 4:3, two profiles running.
std::vector<std::string> imx291()
{
    return sets({"Properties.ImageSource.Sensor=imx291", "Properties.Image.ProfileMode=1080P WDR",
                 "ImageSource.I0.Video.AspectRatio=4:3", "StreamProfile.MaxGroups=2",
                 "Image.I0.Appearance1.Resolution=1280x960", "Image.I0.Appearance2.Resolution=640x480",
                 "Onvif.Version=2.4", "Onvif.Profile1.Enabled=yes"});
}

class KiropVideoType : public testing::Test {
protected:
    KiropVideoType() : cam(imx291()) {}
    void SetUp() override { ASSERT_TRUE(cam.ready()) << cam.error(); }
    std::vector<std::string> effects(size_t messages, size_t commands)
    {
        std::vector<std::string> out;
        for (const std::string &l : cam.log("messages.log", messages))
            if (l.find("/tmp/stream") == 0 || l.find("/tmp/snapshot_rec") == 0)
                out.push_back(l);
        for (const std::string &l : cam.log("commands.log", commands))
            if (l.find("ONVIF") != std::string::npos)
                out.push_back(l);
        return out;
    }
    std::string handoffs() { return file_text(cam.host().root().path("/.sim/handoffs.log")); }
    KiropCamera cam;
};

TEST_F(KiropVideoType, BothFieldsReconfigureOnceAndSetTheSensorsSizes)
{
    size_t messages = cam.mark("messages.log"), commands = cam.mark("commands.log");
    std::string body = cam.body("/config/video_type.cgi?profilenumber=3&aspectratio=16:9");
    EXPECT_THAT(body, HasSubstr("profilenumber=4\r\naspectratio=16:9\r\n\n\r\n"));
    EXPECT_EQ(cam.stored("StreamProfile.MaxGroups"), "3");
    EXPECT_EQ(cam.stored("Properties.DynamicParam.MaxProfile"), "4");
    EXPECT_EQ(cam.stored("Properties.DynamicParam.ONVIFDefaultConfigFromProfile"), "1,2,3,4");
    EXPECT_EQ(cam.stored("Properties.DynamicParam.ONVIFDefaultVEToONVIFProfile"), "1,3");
    for (auto [profile, size] : {std::pair{1, "1920x1080"}, {2, "640x360"}, {3, "320x176"}, {4, "320x176"}}) {
        SCOPED_TRACE(profile);
        std::string k = "Image.I0.Appearance" + std::to_string(profile);
        EXPECT_EQ(cam.stored(k + ".Resolution"), size);
        EXPECT_EQ(cam.stored(k + ".Type"), "Normal");
    }
    EXPECT_EQ(cam.stored("Image.I0.Appearance3.Enabled"), "yes");
    EXPECT_EQ(cam.stored("Onvif.Version"), "2.4");
    EXPECT_EQ(cam.stored("Onvif.Enabled"), "yes");
    ASSERT_TRUE(wait_until([&] { return effects(messages, commands).size() >= 4; }));
    EXPECT_THAT(effects(messages, commands), ElementsAre("/tmp/stream reconfig", "/tmp/snapshot_rec updateprofilenum3",
                                                        "/tmp/snapshot_rec restart", "network ONVIF_restart"));
    EXPECT_EQ(handoffs(), "0 0 1 4294967295\n") << "the reload notice, once";

    messages = cam.mark("messages.log");
    commands = cam.mark("commands.log");
    EXPECT_THAT(cam.body("/config/video_type.cgi?profilenumber=3&aspectratio=16:9"),
                HasSubstr("profilenumber=4\r\naspectratio=16:9\r\n\n\r\n"));
    EXPECT_THAT(cam.body("/config/video_type.cgi?profilenumber=4&aspectratio=5:4"),
                HasSubstr("profilenumber=4\r\naspectratio=16:9\r\n\n\r\n"));
    EXPECT_THAT(effects(messages, commands), IsEmpty()) << "nothing for unchanged or refused values";
    EXPECT_EQ(handoffs(), "0 0 1 4294967295\n");
}

TEST(KiropVideoTypeLimit, AtFifteenFramesASecondOnlyTwoProfiles)
{
    std::vector<std::string> args = imx291();
    for (const char *k : {"Image.I0.RateControl1.MaxFPS=15", "Image.I0.RateControl2.MaxFPS=15"})
        args.insert(args.end(), {"--set", k});
    KiropCamera cam(args);
    ASSERT_TRUE(cam.ready()) << cam.error();
    EXPECT_THAT(cam.body("/config/video_type.cgi?profilenumber=3"), HasSubstr("profilenumber=2\r\n"));
    EXPECT_THAT(cam.body("/config/video_type.cgi?profilenumber=1"), HasSubstr("profilenumber=1\r\naspectratio=4:3\r\n"));
    EXPECT_EQ(cam.stored("Properties.DynamicParam.MaxProfile"), "1");
    EXPECT_EQ(cam.stored("Image.I0.Appearance2.Enabled"), "no");
}
}  // namespace

namespace {
// Profile 1 H264 1920x1080 with a window, profile 2 MJPEG, on a 16:9 camera.
std::vector<std::string> video_profiles()
{
    return sets({"ImageSource.I0.Video.AspectRatio=16:9",
                 "Image.I0.Appearance1.SupportResolution=1920x1080,1280x720,640x480,640x360",
                 "Image.I0.Appearance1.SupportROI=yes", "Image.I0.Appearance1.DefaultResolution=1920x1080",
                 "Image.I0.Appearance1.SupportFormat=h264,mjpeg", "Image.I0.Appearance2.SupportFormat=mjpeg",
                 "Image.I0.RateControl1.TargetBitrate=300", "Image.I0.RateControl1.MaxTargetBitrate=2048",
                 "Image.I0.RateControl1.BraskMinTargetBitrate=1024", "Image.I0.Stream2.FPS=60"});
}

class KiropVideo : public testing::Test {
protected:
    KiropVideo() : cam(video_profiles()) {}
    void SetUp() override { ASSERT_TRUE(cam.ready()) << cam.error(); }
    KiropLines video(const std::string &query) { return kirop_lines(cam.body("/config/video.cgi?" + query)); }
    KiropCamera cam;
};

TEST_F(KiropVideo, StreamSizeAndWindowFollowTheAspectRatioAndEachOther)
{
    KiropLines r = video("profileid=1");
    EXPECT_THAT(r.keys(), ElementsAre("vprofileformat", "profileid", "resolution", "viewwindow", "bitrate", "codec",
                                      "goplength", "qualitymode", "framerate", "quality", "maxbitrate", "minbitrate"));
    EXPECT_EQ(r.value("bitrate"), "256") << "a stored 300 rounded down to the list";
    struct Case {
        const char *what, *query, *stream, *window, *type;
    } cases[] = {
        {"4:3 on a 16:9 camera", "resolution=640x480", "1920x1080", "1920x1080", "Normal"},
        {"not a whole supported item", "resolution=640x36", "1920x1080", "1920x1080", "Normal"},
        {"a window", "viewwindow=640x360", "1920x1080", "640x360", "ROI"},
        {"a window larger than the stream", "resolution=1280x720&viewwindow=1920x1080", "1280x720", "640x360", "ROI"},
        {"the stored window shrunk to a new stream", "resolution=640x360&viewwindow=1280x720", "640x360", "640x360",
         "Normal"},
        {"the window follows the stream", "resolution=1280x720", "1280x720", "1280x720", "Normal"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        r = video(std::string("profileid=1&") + c.query);
        EXPECT_EQ(r.value("resolution"), c.stream);
        EXPECT_EQ(r.value("viewwindow"), c.window);
        EXPECT_EQ(cam.stored("Image.I0.Appearance1.Type"), c.type);
    }
    EXPECT_EQ(cam.stored("Image.I0.Appearance1.Position"), "0x0");
}

TEST_F(KiropVideo, CodecRateControlBitRatesFrameRateAndQuality)
{
    KiropLines r = video("profileid=1&codec=mjpeg&goplength=60&bitrate=300&maxbitrate=512&quality=good");
    EXPECT_EQ(r.value("codec"), "MJPEG");
    EXPECT_EQ(r.value("qualitymode"), "Fixquality");
    EXPECT_EQ(r.value("goplength"), "60");
    EXPECT_EQ(r.value("bitrate"), "256") << "300 is not in the list";
    EXPECT_EQ(r.value("maxbitrate"), "2048") << "the minimum must stay below the maximum";
    EXPECT_EQ(r.value("minbitrate"), "1024");
    EXPECT_EQ(r.value("quality"), "Good");
    r = video("profileid=1&codec=H265&goplength=121&qualitymode=CBR&bitrate=4096&maxbitrate=8192&minbitrate=128");
    EXPECT_EQ(r.value("codec"), "MJPEG") << "not supported";
    EXPECT_EQ(r.value("goplength"), "60");
    EXPECT_EQ(r.value("qualitymode"), "Fixquality") << "never CBR for MJPEG";
    EXPECT_EQ(r.value("bitrate"), "4096");
    EXPECT_EQ(r.value("maxbitrate"), "8192");
    EXPECT_EQ(r.value("minbitrate"), "128");
    r = video("profileid=1&codec=h264&qualitymode=cvbr&quality=Excellent");
    EXPECT_EQ(r.value("qualitymode"), "CVBR");
    EXPECT_EQ(cam.stored("Image.I0.RateControl1.Mode"), "EVBR");
    EXPECT_EQ(r.value("quality"), "Excellent");

    EXPECT_EQ(video("profileid=2&framerate=31").value("framerate"), "30") << "60 lowered to the fastest profile's";
    EXPECT_EQ(video("profileid=2&framerate=12").value("framerate"), "12");
    EXPECT_EQ(video("profileid=2").value("minbitrate"), "64") << "an empty minimum is stored as the first";
    EXPECT_EQ(cam.stored("Image.I0.RateControl2.BraskMinTargetBitrate"), "64");
    for (const char *id : {"0", "3", "x", ""}) {
        SCOPED_TRACE(id);
        EXPECT_EQ(cam.body(std::string("/config/video.cgi?profileid=") + id), "<status 404>");
    }
    EXPECT_EQ(cam.body("/config/video.cgi"), "<status 404>");
}

TEST(KiropStreamAuth, TheFourCasesAndTheDispatchersLevels)
{
    KiropCamera cam(sets({"System.MStreamMode=anonymous", "System.Snapshot=anonymous"}));
    ASSERT_TRUE(cam.ready()) << cam.error();
    auto auth = [&](const std::string &q) { return cam.body("/config/stream_auth.cgi?" + q); };
    EXPECT_EQ(auth("snapshoturl=on"), "livevideo=off\r\nsnapshoturl=off\r\n\n\r\n") << "live video is anonymous";
    EXPECT_EQ(auth("livevideo=on&snapshoturl=off"), "livevideo=on\r\nsnapshoturl=off\r\n\n\r\n");
    std::optional<HttpResponse> viewer = cam.viewer().get("/video/mjpg.cgi");
    ASSERT_TRUE(viewer);
    EXPECT_EQ(viewer->body, "resultcode=unauthorized\r\n\n\r\n") << "live video needs an administrator";
    EXPECT_EQ(auth("snapshoturl=ON"), "livevideo=on\r\nsnapshoturl=on\r\n\n\r\n");
    EXPECT_EQ(cam.stored("System.Snapshot"), "password");
    viewer = cam.viewer().get("/image/jpeg.cgi");
    ASSERT_TRUE(viewer);
    EXPECT_EQ(viewer->body, "resultcode=unauthorized\r\n\n\r\n");
    EXPECT_EQ(auth("livevideo=off&snapshoturl=on"), "livevideo=off\r\nsnapshoturl=off\r\n\n\r\n");
    EXPECT_EQ(cam.stored("System.MStreamMode"), "anonymous");
    EXPECT_EQ(cam.stored("System.Snapshot"), "anonymous");
    viewer = cam.viewer().get("/image/jpeg.cgi");
    ASSERT_TRUE(viewer);
    EXPECT_NE(viewer->body.substr(0, 12), "resultcode=u") << "anyone may take a snapshot now";
}
}  // namespace
