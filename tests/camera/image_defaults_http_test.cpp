// image_default.cgi and pemurivadefault.cgi through camcgi-host --simulate: the settings they
// put back, and exactly the lines, commands and messages that follow.
#include "tests/camera/camera_host.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

const char kViewerAuth[] = "Authorization: Basic dmlldzp2aWV3cGFzcw==\r\n";  // view:viewpass, a viewer

// What a request added to a list that only grows.
Lines added(const Lines &before, const Lines &after)
{
    return Lines(after.begin() + static_cast<long>(std::min(before.size(), after.size())), after.end());
}

bool contains(const Lines &lines, const std::string &line)
{
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// A camera whose settings are changed over HTTP first, as a client would have left them.
class DefaultsHost {
public:
    explicit DefaultsHost(const std::vector<std::string> &sets) : camera(sets) {}
    bool update(const std::string &query)
    {
        std::optional<HttpResponse> r = camera.get("/param.cgi?action=update&" + query);
        // Requests run one at a time: once the next answers, the update's change handlers are done.
        return r && r->body == "OK\r\n" && camera.get("/getparam.cgi?Brand.Brand");
    }
    CameraHost camera;
};

const Lines kDayNightTriggers = {"trigger_icr auto", "trigger_ir auto", "trigger_imgctrl auto"};

TEST(ImageDefault, PutsTheImageBackAndTellsOnlyTheGpioDaemonWhenNothingElseFollows)
{
    DefaultsHost d({});
    CameraHost &camera = d.camera;
    ASSERT_TRUE(camera.host.started()) << camera.host.error();
    ASSERT_TRUE(d.update("ImageSource.I0.Sensor.Brightness=70&ImageSource.I0.DayNight.ICR=night"));
    ASSERT_EQ(camera.setting("ImageSource.I0.Sensor.Brightness"), "70");
    const Lines messages = camera.messages(), commands = camera.commands();
    const Lines stream = camera.pipe("/tmp/stream"), gpio = camera.pipe("/tmp/gpio_ctrl");

    std::optional<HttpResponse> r = camera.get("/image_default.cgi");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 200);
    EXPECT_EQ(r->body, "OK\r\n");
    EXPECT_EQ(camera.setting("ImageSource.I0.Sensor.Brightness"), "50");
    EXPECT_EQ(camera.setting("ImageSource.I0.DayNight.ICR"), "auto");
    EXPECT_TRUE(wait_until([&] { return added(gpio, camera.pipe("/tmp/gpio_ctrl")) == Lines{"reconfig"}; }));
    EXPECT_EQ(added(stream, camera.pipe("/tmp/stream")), Lines{});
    EXPECT_EQ(added(commands, camera.commands()), Lines{"sensors_control initialize_basic_setting"});
    EXPECT_EQ(added(messages, camera.messages()), kDayNightTriggers);
}

TEST(ImageDefault, RedirectAnswersNothingOrTheNamedPageOfTheTreeAndRestoresFirst)
{
    DefaultsHost d({});
    CameraHost &camera = d.camera;
    ASSERT_TRUE(camera.host.started()) << camera.host.error();
    std::optional<HttpResponse> r = camera.get("/image_default.cgi?redirect=none");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 200);
    EXPECT_EQ(r->body, "");
    r = camera.get("/image_default.cgi?redirect=asp/osd.asp");
    ASSERT_TRUE(r);
    EXPECT_NE(r->body.find("<h1>On-screen text</h1>"), std::string::npos);

    // A page outside the tree is answered as missing, after the defaults are back all the same.
    ASSERT_TRUE(d.update("ImageSource.I0.Sensor.Brightness=70"));
    r = camera.get("/image_default.cgi?redirect=../../etc/passwd.asp");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 404);
    EXPECT_EQ(camera.setting("ImageSource.I0.Sensor.Brightness"), "50");
}

TEST(ImageDefault, ARotationPutBackTurnsTheWindowsBackAndTheStreamDaemonFollows)
{
    DefaultsHost d({"Properties.Image.Rotation=0,90,180,270", "Motion.M0.Name=door", "Motion.M0.Left=1000",
                    "Motion.M0.Top=2000", "Motion.M0.Right=4000", "Motion.M0.Bottom=6000"});
    CameraHost &camera = d.camera;
    ASSERT_TRUE(camera.host.started()) << camera.host.error();
    ASSERT_TRUE(d.update("Image.I0.Appearance.Rotation=90"));
    ASSERT_NE(camera.setting("Motion.M0.Left"), "1000");  // the window turned with the picture
    ASSERT_TRUE(wait_until([&] { return contains(camera.pipe("/tmp/stream"), "reconfig"); }));

    std::optional<HttpResponse> r = camera.get("/image_default.cgi");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->body, "OK\r\n");
    EXPECT_EQ(camera.setting("Image.I0.Appearance.Rotation"), "0");
    EXPECT_EQ(camera.setting("Motion.M0.Left"), "1000");
    EXPECT_EQ(camera.setting("Motion.M0.Top"), "2000");
    EXPECT_EQ(camera.setting("Motion.M0.Right"), "4000");
    EXPECT_EQ(camera.setting("Motion.M0.Bottom"), "6000");
    EXPECT_TRUE(wait_until([&] {
        Lines s = camera.pipe("/tmp/stream");
        return std::count(s.begin(), s.end(), "reconfig") == 2;
    }));
}

TEST(ImageDefault, TheLocalOutputThePhotoSensorAndThePtzHeadFollow)
{
    DefaultsHost d({"Properties.VideoOut.VideoOut=yes", "Properties.ImageSource.PhotoSensor=yes",
                    "ImageSource.I0.DayNight.PhotoSensorMode=on", "Properties.PTZ.Rotation=0,90,180,270",
                    "Properties.ImageSource.FlipDisable=0", "Properties.ImageSource.MirrorDisable=1"});
    CameraHost &camera = d.camera;
    ASSERT_TRUE(camera.host.started()) << camera.host.error();
    ASSERT_TRUE(d.update("ImageSource.I0.Sensor.LocalOutput=yes"));
    const Lines messages = camera.messages();
    const Lines stream = camera.pipe("/tmp/stream"), gpio = camera.pipe("/tmp/gpio_ctrl");

    std::optional<HttpResponse> r = camera.get("/image_default.cgi");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->body, "OK\r\n");
    EXPECT_EQ(camera.setting("ImageSource.I0.Sensor.LocalOutput"), "no");
    EXPECT_TRUE(wait_until([&] {
        return added(gpio, camera.pipe("/tmp/gpio_ctrl")) == Lines{"reconfig", "PhotoSensorMode Enabled"};
    }));
    EXPECT_TRUE(wait_until([&] { return added(stream, camera.pipe("/tmp/stream")) == Lines{"reconfig"}; }));
    Lines calls = kDayNightTriggers;
    calls.push_back("CameraSendMsg 62 1 0 0 0 0 0");  // the head's reverse: the mirror value first
    EXPECT_EQ(added(messages, camera.messages()), calls);
}

class AnalyticsDefault : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(camera.host.started()) << camera.host.error(); }
    std::string answer(const std::string &query, const char *auth = kAdminAuth)
    {
        std::optional<HttpResponse> r = camera.get("/pemurivadefault.cgi" + query, auth);
        if (!r)
            return "<no reply>";
        return std::to_string(r->status) + " " + r->body;
    }
    CameraHost camera{{"Properties.Firmware.SoftwareVersion=6.S.3.1.0", "user.username=admin,view",
                       "user.password=admin,viewpass", "user.group=administrator,viewer",
                       "user.ptzcontrol=ptz,ptz"}};
};

TEST_F(AnalyticsDefault, RestoresTheNamedFunctionAndRestartsTheAnalytics)
{
    EXPECT_EQ(answer("?type=dis"), "200 OK\r\n");
    EXPECT_EQ(answer("?type=od&redirect=none"), "200 ");
    EXPECT_EQ(answer(""), "200 Fail\r\n");  // nothing named, nothing restored
    EXPECT_EQ(answer("?type=DIS"), "200 OK\r\n");
    EXPECT_EQ(camera.messages(), (Lines{"set_pemuriva_default dis", "g_S_VARestart", "set_pemuriva_default od",
                                        "g_S_VARestart", "set_pemuriva_default DIS", "g_S_VARestart"}));
    // Only the digital stabiliser makes the stream daemon reconfigure.
    EXPECT_TRUE(camera.pipe_is("/tmp/stream", {"reconfig", "reconfig"}));

    EXPECT_EQ(answer("?type=dis", kViewerAuth).substr(0, 3), "401");  // an administrator's change
    EXPECT_EQ(camera.messages().size(), 6u);
}

TEST(AnalyticsDefaultElsewhere, OtherPlatformsAnswerNoContentAndDoNothing)
{
    CameraHost camera({});  // platform 6.T
    ASSERT_TRUE(camera.host.started()) << camera.host.error();
    std::optional<HttpResponse> r = camera.get("/pemurivadefault.cgi?type=dis");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 204);
    EXPECT_EQ(r->body, "");
    EXPECT_TRUE(camera.messages().empty());
    EXPECT_TRUE(camera.pipe("/tmp/stream").empty());
}

}  // namespace
