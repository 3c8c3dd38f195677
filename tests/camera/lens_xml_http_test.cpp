// The lens-control XML API through camcgi-host on a simulated camera whose motor controller
// moves to each absolute step and reports it on a refresh: each command's reply, the motor
// commands it sent and the keys it stored, in both flavours.
#include "tests/camera/ptz_host.h"
#include "tests/support/kirop_client.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {
using testing::IsEmpty;

// A camera whose built-in lens (channel "1", no driver on port 0) has 120 zoom, 500 focus and
// 300 iris steps; it is day.
const std::vector<std::string> kLens = {
    "PTZ.SerDrivers.Ser0Driver=none",       "Motor.Zoom.TotalCount=120",  "Motor.Focus.TotalCount=500",
    "Motor.Iris.TotalCount=300",            "Motor.Zoom.CurrPos=10",      "Motor.Focus.CurrPos=40",
    "Motor.Iris.CurrPos=100",               "Motor.Focus.Home=33",        "Properties.ImageSource.NightMode=yes",
    "ImageSource.I0.Sensor.NightModeEnabled=yes", "ImageSource.I0.Sensor.NightModeStatus=off",
};

const char kHead[] = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><root>";

std::string set_reply(const std::string &code, const std::string &element)
{
    return kHead + std::string("<result><code>") + code + "</code></result><config>" + element + "</config></root>\n\r\n";
}

std::string get_reply(const std::string &elements)
{
    return kHead + std::string("<config>") + elements + "</config></root>\n\r\n";
}

struct LensCase {
    const char *query;
    std::string body;
    Lines commands;
};

void expect_cases(PtzHost &camera, const std::vector<LensCase> &cases)
{
    for (const LensCase &c : cases) {
        SCOPED_TRACE(c.query);
        std::optional<HttpResponse> r = camera.get(std::string("/ptzdc.cgi?command=") + c.query);
        ASSERT_TRUE(r);
        EXPECT_EQ(r->status, 200);
        EXPECT_EQ(r->header("Content-Type").value_or(""), "application/xml");
        EXPECT_EQ(r->body, c.body);
        EXPECT_EQ(camera.motor_commands(), c.commands);
    }
}

const std::string kRefreshZoom = motor("1", 83), kRefreshFocus = motor("1", 84), kRefreshIris = motor("1", 85);

TEST(LensXmlHttp, ZoomByMagnificationAndByStep)
{
    PtzHost camera(kLens);
    ASSERT_TRUE(camera.started()) << camera.host().error();
    expect_cases(camera, {
        {"get_zoom_step", get_reply("<zoomStep>10</zoomStep>"), {kRefreshZoom}},
        {"set_zoom&zoom_mag=1.5", set_reply("ok", "<zoomMag>1.5</zoomMag>"), {motor("1", 79, 30)}},
        {"get_zoom_step", get_reply("<zoomStep>30</zoomStep>"), {kRefreshZoom}},
        {"get_zoom_mag", get_reply("<zoomMag>1.5</zoomMag>"), {kRefreshZoom}},
        {"set_zoom&zoom_mag=3.0", set_reply("ok", "<zoomMag>3.0</zoomMag>"), {motor("1", 79, 120)}},
        {"set_zoom&zoom_mag=3.01", set_reply("oob", "<zoomMag>3.0</zoomMag>"), {kRefreshZoom}},
        {"set_zoom&zoom_mag=0.99", set_reply("oob", "<zoomMag>3.0</zoomMag>"), {kRefreshZoom}},
        {"set_zoom&zoom_mag=abc", set_reply("invalidParameter", "<zoomMag>3.0</zoomMag>"), {kRefreshZoom}},
        {"set_zoom", set_reply("invalidParameter", "<zoomMag>3.0</zoomMag>"), {kRefreshZoom}},
        // Single precision: 2.3 is a little below itself, and step 3 is 1.0499999 times.
        {"set_zoom&zoom_mag=2.3", set_reply("ok", "<zoomMag>2.3</zoomMag>"), {motor("1", 79, 77)}},
        {"set_zoom_step&zoom_step=3", set_reply("ok", "<zoomStep>3</zoomStep>"), {motor("1", 79, 3)}},
        {"get_zoom_mag", get_reply("<zoomMag>1.0</zoomMag>"), {kRefreshZoom}},
        {"set_relative_zoom_step&zoom_step=-5", set_reply("oob", "<zoomStep>3</zoomStep>"), {kRefreshZoom, kRefreshZoom}},
        {"set_relative_zoom_step&zoom_step=%2B7", set_reply("ok", "<zoomStep>10</zoomStep>"),
         {kRefreshZoom, motor("1", 79, 10)}},
        {"set_relative_zoom&zoom_mag=0.5", set_reply("ok", "<zoomMag>1.7</zoomMag>"), {kRefreshZoom, motor("1", 79, 39)}},
        {"set_relative_zoom&zoom_mag=-1", set_reply("oob", "<zoomMag>1.7</zoomMag>"), {kRefreshZoom, kRefreshZoom}},
        {"set_relative_zoom&zoom_mag=1e1", set_reply("invalidParameter", "<zoomMag>1.7</zoomMag>"), {kRefreshZoom}},
        {"set_zoom_step&zoom_step=121", set_reply("oob", "<zoomStep>39</zoomStep>"), {kRefreshZoom}},
        {"set_zoom_step&zoom_step=-1", set_reply("invalidParameter", "<zoomStep>39</zoomStep>"), {kRefreshZoom}},
        {"set_zoom_step&zoom_step=99999999999999999999", set_reply("oob", "<zoomStep>39</zoomStep>"), {kRefreshZoom}},
        {"get_zoom_step_boundary", get_reply("<zoomMaxStep>120</zoomMaxStep><zoomMinStep>0</zoomMinStep>"), {}},
        {"GET_Zoom_Step_Boundary", get_reply("<zoomMaxStep>120</zoomMaxStep><zoomMinStep>0</zoomMinStep>"), {}},
        {"get_zoom_boundary", get_reply("<boundaryMaxZoom>3</boundaryMaxZoom><boundaryMinZoom>0</boundaryMinZoom>"), {}},
        {"get_zoom_accuracy", get_reply("<zoomMinMovement>0.09</zoomMinMovement><zoomPrecision>0.09</zoomPrecision>"), {}},
        {"get_zoom_step_accuracy",
         get_reply("<zoomMinMovementStep>1</zoomMinMovementStep><zoomPrecisionStep>1</zoomPrecisionStep>"), {}},
        {"get_home_zoom_mag", get_reply("<homeZoomMag>1</homeZoomMag>"), {}},
        {"get_home_zoom_step", get_reply("<homeZoomStep>0</homeZoomStep>"), {}},
    });
}

TEST(LensXmlHttp, FocusStepsAndFocusType)
{
    PtzHost camera(kLens);
    ASSERT_TRUE(camera.started()) << camera.host().error();
    expect_cases(camera, {
        // Step 0 is accepted although the boundary names 1 as the least.
        {"set_focus&focus_step=0", set_reply("ok", "<focusStep>0</focusStep>"), {motor("1", 80, 0)}},
        {"get_focus_boundary", get_reply("<boundaryMaxFocus>500</boundaryMaxFocus><boundaryMinFocus>1</boundaryMinFocus>"), {}},
        {"set_relative_focus_step&focus_step=%2B20", set_reply("ok", "<focusStep>20</focusStep>"),
         {kRefreshFocus, motor("1", 80, 20)}},
        {"get_focus_step", get_reply("<focusStep>20</focusStep>"), {kRefreshFocus}},
        {"set_focus&focus_step=501", set_reply("oob", "<focusStep>20</focusStep>"), {kRefreshFocus}},
        {"set_relative_focus_step&focus_step=-21", set_reply("oob", "<focusStep>20</focusStep>"),
         {kRefreshFocus, kRefreshFocus}},
        {"set_focus&focus_step=2.5", set_reply("invalidParameter", "<focusStep>20</focusStep>"), {kRefreshFocus}},
        {"get_focus_accuracy",
         get_reply("<focusMinMovementStep>1</focusMinMovementStep><focusPrecisionStep>1</focusPrecisionStep>"), {}},
        {"get_home_focus_step", get_reply("<homeFocusStep>33</homeFocusStep>"), {}},
        {"set_focus_type&focus_type=1", set_reply("ok", "<focusType>1</focusType>"), {}},
        {"get_focus_type", get_reply("<focusType>1</focusType>"), {}},
        {"get_home_focus_type", get_reply("<homeFocusType>1</homeFocusType>"), {}},
        {"set_focus_type&focus_type=2", set_reply("invalidParameter", "<focusType>1</focusType>"), {}},
        {"set_focus_type&focus_type=0", set_reply("ok", "<focusType>0</focusType>"), {}},
    });
    EXPECT_EQ(camera.stored("Motor.FocusByZoom"), "no");
}

TEST(LensXmlHttp, IrisStepsByDay)
{
    PtzHost camera(kLens);
    ASSERT_TRUE(camera.started()) << camera.host().error();
    expect_cases(camera, {
        {"set_iris&iris_step=150", set_reply("ok", ""), {motor("1", 81, 150)}},
        {"get_iris_step", get_reply("<irisStep>150</irisStep>"), {kRefreshIris}},
        {"set_iris&iris_step=301", set_reply("oob", ""), {}},
        {"set_iris&iris_step=x", set_reply("invalidParameter", ""), {}},
        // By day the day step moves the iris and the night step is only stored.
        {"set_dayiris&iris_step=120", set_reply("ok", ""), {motor("1", 81, 120)}},
        {"set_nightiris&iris_step=200", set_reply("ok", ""), {}},
        {"get_dayiris_step", get_reply("<dayirisStep>120</dayirisStep>"), {kRefreshIris}},
        {"get_nightiris_step", get_reply("<nightirisStep>200</nightirisStep>"), {}},
    });
    EXPECT_EQ(camera.stored("ImageSource.I0.IrisControl.ManualStep"), "120");
    EXPECT_EQ(camera.stored("ImageSource.I0.NightIrisControl.ManualStep"), "200");
}

TEST(LensXmlHttp, IrisStepsAtNight)
{
    PtzHost camera({"PTZ.SerDrivers.Ser0Driver=none", "Motor.Iris.TotalCount=300", "Motor.Iris.CurrPos=100",
                    "Properties.ImageSource.NightMode=yes", "ImageSource.I0.Sensor.NightModeEnabled=yes",
                    "ImageSource.I0.Sensor.NightModeStatus=on", "ImageSource.I0.IrisControl.ManualStep="});
    ASSERT_TRUE(camera.started()) << camera.host().error();
    expect_cases(camera, {
        // An empty day step is read from the motor once.
        {"get_dayiris_step", get_reply("<dayirisStep>100</dayirisStep>"), {kRefreshIris}},
        {"set_nightiris&iris_step=40", set_reply("ok", ""), {motor("1", 81, 40)}},
        {"set_dayiris&iris_step=90", set_reply("ok", ""), {}},
        {"get_nightiris_step", get_reply("<nightirisStep>40</nightirisStep>"), {kRefreshIris}},
        {"get_dayiris_step", get_reply("<dayirisStep>90</dayirisStep>"), {}},
    });
    EXPECT_EQ(camera.stored("ImageSource.I0.IrisControl.ManualStep"), "90");
    EXPECT_EQ(camera.stored("ImageSource.I0.NightIrisControl.ManualStep"), "40");
}

TEST(LensXmlHttp, LensSpeedIrisTypeAndUnknownCommands)
{
    PtzHost camera(kLens);
    ASSERT_TRUE(camera.started()) << camera.host().error();
    expect_cases(camera, {
        {"set_lens_speed&lens_speed=%3C5%3E", set_reply("ok", ""), {}},
        {"get_lens_speed", get_reply("<lensSpeed>&lt;5&gt;</lensSpeed>"), {}},
        {"set_lens_speed", set_reply("invalidParameter", ""), {}},
        {"set_iris_type&iris_type=2", set_reply("invalidParameter", ""), {}},
    });
    EXPECT_EQ(camera.stored("Motor.Lens.Speed"), "<5>");

    std::optional<HttpResponse> r = camera.get("/ptzdc.cgi?command=set_iris_type&iris_type=0");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->body, set_reply("ok", ""));
    EXPECT_EQ(camera.stored("ImageSource.I0.IrisControl.Enabled"), "no");
    camera.motor_commands();

    // An unknown or missing command ends in the input function, and the first flavour's
    // dispatcher answers that with nothing: the connection closes without a byte.
    for (const char *target : {"/ptzdc.cgi?command=zoom_in", "/ptzdc.cgi", "/ptzdc.cgi?command="}) {
        SCOPED_TRACE(target);
        EXPECT_EQ(camera.bytes_until_close(target), "");
        EXPECT_THAT(camera.motor_commands(), IsEmpty());
    }
    // The lens API needs the PTZ right.
    r = camera.get("/ptzdc.cgi?command=set_zoom_step&zoom_step=5", "w", "wpw");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 401);
    r = camera.get("/ptzdc.cgi?command=set_zoom_step&zoom_step=5", "v", "vpw");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->body, set_reply("ok", "<zoomStep>5</zoomStep>"));
    EXPECT_EQ(camera.motor_commands(), Lines{motor("1", 79, 5)});
}

TEST(LensXmlHttp, PortZeroTakesTheCommandsUnlessTheLensDrivesTheZoom)
{
    PtzHost port_zero(std::vector<std::string>{"PTZ.SerDrivers.Ser0Driver=Qelt", "Motor.Zoom.TotalCount=120"});
    ASSERT_TRUE(port_zero.started()) << port_zero.host().error();
    expect_cases(port_zero, {{"set_zoom_step&zoom_step=6", set_reply("ok", "<zoomStep>6</zoomStep>"), {motor("0", 79, 6)}}});
    PtzHost lens_zoom({"PTZ.SerDrivers.Ser0Driver=Qelt", "Motor.Zoom.TotalCount=120", "Properties.PTZ1.Zoom=yes"});
    ASSERT_TRUE(lens_zoom.started()) << lens_zoom.host().error();
    expect_cases(lens_zoom, {{"set_zoom_step&zoom_step=6", set_reply("ok", "<zoomStep>6</zoomStep>"), {motor("1", 79, 6)}}});
}

TEST(LensXmlHttp, TheSecondFlavourAnswersTheSameBodies)
{
    PtzHost first(kLens);
    PtzHost second(kLens, "MD8563", {"--flavour", "second"});
    ASSERT_TRUE(first.started()) << first.host().error();
    ASSERT_TRUE(second.started()) << second.host().error();
    KiropClient client(second.host().port());
    ASSERT_TRUE(client.login("admin", "admin"));
    for (const char *query : {"command=get_zoom_step_boundary", "command=set_zoom&zoom_mag=3.01",
                              "command=set_zoom_step&zoom_step=60", "command=get_zoom_mag"}) {
        SCOPED_TRACE(query);
        std::optional<HttpResponse> a = first.get(std::string("/ptzdc.cgi?") + query);
        std::optional<HttpResponse> b = client.get(std::string("/cgi/ptdc.cgi?") + query);
        ASSERT_TRUE(a && b);
        EXPECT_EQ(b->status, 200);
        EXPECT_EQ(a->body, b->body);
        EXPECT_EQ(first.motor_commands(), second.motor_commands());
    }
    std::optional<HttpResponse> unknown = client.get("/cgi/ptdc.cgi?command=zoom_in");
    ASSERT_TRUE(unknown);
    EXPECT_EQ(unknown->status, 404);
}

}  // namespace
