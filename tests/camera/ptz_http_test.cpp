// ptz.cgi through camcgi-host on a simulated PTZ camera: each request's keys become exactly the
// motor-controller commands (channel, code, a1 to a6) the messages log shows, in the CGI's fixed
// order, with the keys it stores and the answer the client gets.
#include "tests/camera/ptz_host.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {
using testing::ElementsAre;
using testing::IsEmpty;

// A dome on port 0 (a Pelco-D head) with optical zoom, four presets and four tours.
const std::vector<std::string> kPortZero = {
    "PTZ.SerDrivers.Ser0Driver=Pelco-D",          "PTZ.SerDrivers.Ser1Driver=none",
    "Properties.PTZ.Zoom=yes",                    "Properties.DynamicParam.MaxPreset=4",
    "Properties.DynamicParam.MaxTour=4",          "Properties.DynamicParam.MaxPresetOfTour=4",
};

std::vector<std::string> with(std::vector<std::string> base, const std::vector<std::string> &more)
{
    base.insert(base.end(), more.begin(), more.end());
    return base;
}

struct PtzCase {
    const char *query;
    Lines commands;
};

void expect_cases(PtzHost &camera, const std::vector<PtzCase> &cases)
{
    for (const PtzCase &c : cases) {
        SCOPED_TRACE(c.query);
        std::optional<HttpResponse> r = camera.get(std::string("/ptz.cgi?") + c.query);
        ASSERT_TRUE(r);
        EXPECT_EQ(r->status, 200);
        EXPECT_EQ(r->body, "OK\r\n");
        EXPECT_EQ(camera.motor_commands(), c.commands);
    }
}

TEST(PtzHttp, MovesStepsAndScansOnPortZero)
{
    PtzHost camera(kPortZero);
    ASSERT_TRUE(camera.started()) << camera.host().error();
    expect_cases(camera, {
        // Directions, in any case, mirrored by the picture's rotation; other rotations count as 0.
        {"move=left", {motor("0", 1, 50)}},
        {"move=left&imagerotation=90", {motor("0", 2, 50)}},
        {"move=LEFTUP&imagerotation=90&speed=30", {motor("0", 12, 30), motor("0", 7, 30)}},
        {"move=leftup&imagerotation=45", {motor("0", 5, 50)}},
        {"move=downright&imagerotation=270", {motor("0", 7, 50)}},
        {"move=up&imagerotation=180", {motor("0", 4, 50)}},
        {"move=init", {motor("0", 63)}},
        {"move=home", {motor("0", 13, 50)}},  // no preset is marked home
        {"move=home&speed=10", {motor("0", 12, 10), motor("0", 13, 50)}},
        {"move=sideways", {}},
        // Relative pan and tilt: the speed from the larger step, taken before the rotation.
        {"rpan=360", {motor("0", 2, 100)}},
        {"rpan=-720", {motor("0", 1, 200)}},
        {"rpan=2", {motor("0", 2, 0)}},
        {"rtilt=-90", {motor("0", 4, 25)}},
        {"rpan=10&rtilt=-20&imagerotation=180", {motor("0", 5, 5)}},
        {"rpan=0&rtilt=0", {}},
        // Absolute pan and tilt within -180 to 180.
        {"pan=181", {}},
        {"pan=180&tilt=-180", {motor("0", 19, 180, -180, 10000, 10000, 10000, 100)}},
        {"pan=90&tilt=10&imagerotation=270", {motor("0", 19, 90, -10, 10000, 10000, 10000, 100)}},
        // Centre points in thousandths of the picture, on the picture only.
        {"center=320,240&imagewidth=640&imageheight=480", {motor("0", 18, 500, 500)}},
        {"center=640,480&imagewidth=640&imageheight=480", {motor("0", 18, 1000, 1000)}},
        {"center=641,0&imagewidth=640&imageheight=480", {}},
        {"center=320&imagewidth=640&imageheight=480", {}},
        {"center=0,0&imagewidth=0&imageheight=480", {}},
        {"center=-1,0&imagewidth=640&imageheight=480", {}},
        // Continuous pan and tilt: clamped to 100, rotated, sent by signs with magnitudes.
        {"continuouspantiltmove=150,-30", {motor("0", 54, 100, 30)}},
        {"continuouspantiltmove=0,0", {motor("0", 71)}},
        {"continuouspantiltmove=20,0&imagerotation=180", {motor("0", 50, 20, 0)}},
        {"continuouspantiltmove=0,30&imagerotation=180", {motor("0", 48, 0, 30)}},
        {"continuouspantiltmove=0,30", {motor("0", 47, 0, 30)}},
        {"continuouspantiltmove=-500,-100", {motor("0", 53, 100, 100)}},
        {"continuouspantiltmove=-5,40", {motor("0", 51, 5, 40)}},
        {"continuouspantiltmove=5,40&imagerotation=90", {motor("0", 51, 5, 40)}},
        {"continuouspantiltmove=25", {}},
        // Lens steps: zoom and focus at the step's size, the iris at the request's speed.
        {"rzoom=5", {motor("0", 21, 5)}},
        {"rzoom=-3", {motor("0", 22, 3)}},
        {"rzoom=0", {}},
        {"rfocus=-4", {motor("0", 24, 4)}},
        {"riris=2", {motor("0", 66, 50)}},
        {"riris=-2&speed=10", {motor("0", 12, 10), motor("0", 67, 10)}},
        {"continuouszoommove=-5", {motor("0", 55, 5)}},
        {"continuousfocusmove=0", {motor("0", 75)}},
        {"continuousirismove=7", {motor("0", 76, 7)}},
        {"autoiris=maybe&autofocus=ON&pushautofocus=off", {motor("0", 27, 1), motor("0", 82, 0)}},
        // Patterns and vector scans: "off" or a negative number ends one.
        {"pattern=on&patternnum=3", {motor("0", 70, 3)}},
        {"pattern=OFF", {motor("0", 3, 1)}},
        {"pattern=on&patternnum=-4", {motor("0", 3, 1)}},
        {"pattern=on", {}},
        {"vectorscan=on&vectorscannum=2", {motor("0", 69, 2)}},
        // Only the first present of the exclusive keys acts.
        {"vectorscan=on&vectorscannum=2&pattern=on&patternnum=1", {motor("0", 70, 1)}},
        {"horizontal_reverse=1&continuouspantiltmove=0,0", {motor("0", 71)}},
        {"horizontal_reverse=1", {motor("0", 62, 1, 0)}},
        {"vertical_reverse=1&horizontal_reverse=0", {motor("0", 62, 0, 1)}},
        // The keys after them, and the fixed order of a request's keys.
        {"tmpctrlmode=3", {motor("0", 107, 3)}},
        {"tmpctrlmode=-3", {}},
        {"iristype=p-iris", {motor("0", 86, 1)}},
        {"iristype=DC-Iris", {motor("0", 86, 0)}},
        {"updateirishomepos=1", {motor("0", 87)}},
        {"iristype=P-Iris&continuouspantiltmove=10,10&move=left&speed=5",
         {motor("0", 12, 5), motor("0", 1, 5), motor("0", 52, 10, 10), motor("0", 86, 1)}},
        {"query=1&info=1&zoom=1&camera=2", {}},
    });
}

// Without an optical zoom a zoom step is the sensor's digital zoom; the motor is not told.
TEST(PtzHttp, DigitalZoomStepsGoToTheSensorDaemon)
{
    PtzHost camera({"PTZ.SerDrivers.Ser0Driver=Pelco-D", "Properties.PTZ.Zoom=no", "Properties.PTZ.DigitalZoom=yes"});
    ASSERT_TRUE(camera.started()) << camera.host().error();
    expect_cases(camera, {{"rzoom=0", {}}, {"rzoom=2", {}}, {"rfocus=1", {motor("0", 25, 1)}}, {"rzoom=-7", {}}});
    // The pipe keeps its lines in order: once the last is logged, so is every earlier one.
    ASSERT_TRUE(camera.pipe_line_logged("/tmp/sensor_pipe EPTZ:zoom_out", 1));
    EXPECT_EQ(camera.pipe_line_count("/tmp/sensor_pipe EPTZ:zoom_in"), 1u) << "the zero step writes nothing";
}

TEST(PtzHttp, TheRequestsChannel)
{
    const struct {
        const char *name;
        std::vector<std::string> drivers;
        const char *query;
        const char *channel;
    } cases[] = {
        {"no driver on either port", {"PTZ.SerDrivers.Ser0Driver=none", "PTZ.SerDrivers.Ser1Driver=NONE"}, "move=left", "0"},
        {"port 0 configured", {"PTZ.SerDrivers.Ser0Driver=Pelco-D", "PTZ.SerDrivers.Ser1Driver=Lens"}, "move=left", "0"},
        {"port 1 asked for", {"PTZ.SerDrivers.Ser0Driver=Pelco-D", "PTZ.SerDrivers.Ser1Driver=Lens"},
         "interface=1&move=left", "1"},
        {"port 0 without a driver", {"PTZ.SerDrivers.Ser0Driver=None", "PTZ.SerDrivers.Ser1Driver=Lens"}, "move=left", "1"},
        {"an empty port-1 driver is taken as set", {"PTZ.SerDrivers.Ser0Driver=none", "PTZ.SerDrivers.Ser1Driver="},
         "move=left", "1"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        PtzHost camera(c.drivers);
        ASSERT_TRUE(camera.started()) << camera.host().error();
        expect_cases(camera, {{c.query, {motor(c.channel, 1, 50)}}});
    }
}

TEST(PtzHttp, LensKeysSwitchTheRestOfTheRequestToTheLensChannel)
{
    PtzHost camera(with(kPortZero, {"Properties.PTZ1.Zoom=yes", "Properties.PTZ1.Focus=yes"}));
    ASSERT_TRUE(camera.started()) << camera.host().error();
    expect_cases(camera, {
        {"rzoom=5&autoiris=on", {motor("1", 21, 5), motor("1", 57, 1)}},
        {"rfocus=-2&riris=3", {motor("1", 24, 2), motor("1", 66, 50)}},
        {"move=up&autofocus=on&continuouspantiltmove=0,0", {motor("0", 3, 50), motor("1", 27, 1), motor("1", 71)}},
        {"continuouszoommove=3&move=down", {motor("0", 4, 50), motor("1", 56, 3)}},
        {"continuousfocusmove=-1&iristype=P-Iris", {motor("1", 74, 1), motor("1", 86, 1)}},
        {"continuousirismove=-2", {motor("0", 77, 2)}},
        {"move=left", {motor("0", 1, 50)}},
    });
}

TEST(PtzHttp, AutoPanRunsUntilTheNextRequestOtherThanInit)
{
    PtzHost camera(with(kPortZero, {"GuardAutoPan.RunningDuration=30"}));
    ASSERT_TRUE(camera.started()) << camera.host().error();
    expect_cases(camera, {{"autopan=on&pattern=1", {motor("0", 16, 50, 30)}}});
    EXPECT_EQ(camera.stored("GuardAutoPan.Running"), "yes");
    expect_cases(camera, {{"move=INIT", {motor("0", 63)}}});
    EXPECT_EQ(camera.stored("GuardAutoPan.Running"), "yes");
    expect_cases(camera, {{"move=left", {motor("0", 11), motor("0", 1, 50)}}});
    EXPECT_EQ(camera.stored("GuardAutoPan.Running"), "no");
    expect_cases(camera, {{"speed=5&autopan=ON", {motor("0", 12, 5), motor("0", 16, 5, 30)}},
                          {"autopan=off", {motor("0", 11), motor("0", 11)}},
                          {"move=right", {motor("0", 2, 50)}}});
    EXPECT_EQ(camera.stored("GuardAutoPan.Running"), "no");
}

TEST(PtzHttp, OneGuardTourAtATimeAndOnlyTheCamerasTours)
{
    PtzHost camera(with(kPortZero, {"PTZ.SerDrivers.Ser0Driver=Qelt-PTZ", "GuardTour.G0.Running=yes",
                                    "GuardTour.G1.Running=no", "GuardTour.G2.Running=no", "GuardTour.G3.Running=no",
                                    "GuardTour.G3.Speed=70"}));
    ASSERT_TRUE(camera.started()) << camera.host().error();
    auto running = [&] {
        std::string r;
        for (int i = 0; i < 4; ++i)
            r += camera.stored("GuardTour.G" + std::to_string(i) + ".Running") + " ";
        return r;
    };
    expect_cases(camera, {{"tour=on&tournum=2", {motor("0", 17, 2, 1, 50)}}});
    EXPECT_EQ(running(), "no no yes no ");
    expect_cases(camera, {{"tour=ON&tournum=3", {motor("0", 17, 3, 1, 70)}}});
    EXPECT_EQ(running(), "no no no yes ");
    expect_cases(camera, {{"tour=off&tournum=3", {motor("0", 11)}}});
    EXPECT_EQ(running(), "no no no no ");
    // A tour number that is none of the camera's tours names no key: "on" moves nothing, any
    // other word still stops the head.
    expect_cases(camera, {{"tour=on&tournum=1", {motor("0", 17, 1, 1, 50)}},
                          {"tour=on&tournum=4", {}},
                          {"tour=on&tournum=-1", {}},
                          {"tour=on&tournum=1x", {}},
                          {"tour=on", {}}});
    EXPECT_EQ(running(), "no yes no no ");
    expect_cases(camera, {{"tour=off&tournum=4", {motor("0", 11)}},
                          {"tour=off&tournum=..%2FG1", {motor("0", 11)}},
                          {"tour=stop&tournum=-1", {motor("0", 11)}},
                          {"tour=off", {motor("0", 11)}}});
    EXPECT_EQ(running(), "no yes no no ");  // no tour's flag was named
    EXPECT_EQ(camera.stored("GuardTour.G4.Running"), "<>");
}

TEST(PtzHttp, PresetsAcrossRequests)
{
    // A Qelt head goes to presets by position; preset number 1 is the device's own.
    PtzHost camera({"PTZ.SerDrivers.Ser0Driver=Qelt", "Properties.DynamicParam.MaxPreset=4",
                    "Properties.PTZ.RestrictPreset=[1]", "PTZ.PresetPos.P1.Pos=Gate~server:3:1:0:0:10000:5:0:0:0:TRUE"});
    ASSERT_TRUE(camera.started()) << camera.host().error();
    expect_cases(camera, {
        {"move=home", {motor("0", 15, 3, 100)}},  // the home preset has no pan: it is gone to by number
        {"setserverpresetname=Door", {motor("0", 14, 0)}},
    });
    EXPECT_EQ(camera.stored("PTZ.PresetPos.P0.Pos"), "Door~server:2:0:0:0:0:0:0:0:0:false");
    expect_cases(camera, {
        {"gotoserverpresetname=Door", {motor("0", 19, 0, 0, 0, 0, 0, 100)}},
        {"gotoserverpresetno=2", {motor("0", 19, 0, 0, 0, 0, 0, 100)}},
        {"gotoserverpresetno=4", {}},
        {"setserverpresetno=4", {motor("0", 14, 2)}},
        {"setserverpresetname=Door", {motor("0", 14, 0)}},
        // Slots 0 to 2 are full and the scanned range ends there: nothing is stored or sent.
        {"setserverpresetno=1", {}},
        {"setserverpresetname=Yard", {}},
    });
    EXPECT_EQ(camera.stored("PTZ.PresetPos.P2.Pos"), "Preset 4~server:4:2:0:0:0:0:0:0:0:false");
    EXPECT_EQ(camera.stored("PTZ.PresetPos.P3.Pos"), "<>");
}

TEST(PtzHttp, RefusedPresetNumbersAndNamesAreAnsweredAndMoveNothing)
{
    PtzHost camera(kPortZero);
    ASSERT_TRUE(camera.started()) << camera.host().error();
    std::string long_name(300, 'a');
    const struct {
        const char *query;
        std::string body;
    } cases[] = {
        {"gotoserverpresetno=x&gotoserverpresetname=y:z", "gotoserverpresetname y:z is invalid\r\n"},
        {"gotoserverpresetno=9", "gotoserverpresetno 9 is invalid\r\n"},
        {"gotoserverpresetno=01", "gotoserverpresetno 01 is invalid\r\n"},
        {"setserverpresetno=0&setserverpresetname=Door", "setserverpresetno 0 is invalid\r\n"},
        {"setserverpresetname=%3Cb%3E~1", "setserverpresetname &lt;b&gt;~1 is invalid\r\n"},
        {"setserverpresetname=", "setserverpresetname  is invalid\r\n"},
        {"setserverpresetname=a%0Db", "setserverpresetname a\rb is invalid\r\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.query);
        EXPECT_EQ(camera.body(std::string("/ptz.cgi?") + c.query), c.body);
        EXPECT_THAT(camera.motor_commands(), IsEmpty());
    }
    std::string line = camera.body("/ptz.cgi?setserverpresetname=" + long_name);
    EXPECT_EQ(line, "setserverpresetname " + std::string(255 - 33, 'a') + " is invalid\r\n");
    EXPECT_EQ(camera.stored("PTZ.PresetPos.P0.Pos"), "<>");
}

TEST(PtzHttp, MatrixRawBytesAndMotionTrackingAreStored)
{
    PtzHost camera(kPortZero);
    ASSERT_TRUE(camera.started()) << camera.host().error();
    expect_cases(camera, {{"matrix_idx=2&matrix_mon=1", {motor("0", 36, 1, 2)}},
                          {"matrix_idx=3", {}},
                          {"rawdata=ff,01,00,07,00,47,checksum", {motor("0", 65)}}});
    // Motion tracking is switched in the store; the streaming daemon is told to read it again.
    const std::string reconfig = "/tmp/stream reconfig";
    size_t reconfigs = camera.pipe_line_count(reconfig);
    expect_cases(camera, {{"motiontrace=ON", {}}});
    EXPECT_TRUE(camera.pipe_line_logged(reconfig, reconfigs + 1));
    EXPECT_EQ(camera.stored("PTZ.Various.V0.CamId"), "2");
    EXPECT_EQ(camera.stored("PTZ.Various.V0.MatrixMonitor"), "1");
    EXPECT_EQ(camera.stored("PTZ.Various.V0.MatrixIndex"), "2");
    EXPECT_EQ(camera.stored("PTZ.Various.V0.Rawdata"), "ff,01,00,07,00,47,checksum");
    EXPECT_EQ(camera.stored("MotionTracking.Enabled"), "yes");
    expect_cases(camera, {{"motiontrace=1", {}}});
    EXPECT_EQ(camera.stored("MotionTracking.Enabled"), "no");
    EXPECT_TRUE(camera.pipe_line_logged(reconfig, reconfigs + 2));
}

TEST(PtzHttp, RedirectPagesAndTheCallersRights)
{
    PtzHost camera(kPortZero);
    ASSERT_TRUE(camera.started()) << camera.host().error();

    std::optional<HttpResponse> r = camera.get("/ptz.cgi?move=init&redirect=none");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 200);
    EXPECT_EQ(r->body, "");
    EXPECT_THAT(camera.motor_commands(), ElementsAre(motor("0", 63)));

    // A page of the tree is sent; a name outside it, or not a page, gets no body.
    r = camera.get("/ptz.cgi?move=left&redirect=asp/view.asp%3Fx=1", "v", "vpw");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 200);
    EXPECT_NE(r->body.find("<html"), std::string::npos) << r->body;
    EXPECT_THAT(camera.motor_commands(), ElementsAre(motor("0", 1, 50)));
    for (const char *redirect : {"../www/asp/view.asp", "/asp/view.asp", "asp/view.asp.txt", "x.html%01"}) {
        SCOPED_TRACE(redirect);
        r = camera.get(std::string("/ptz.cgi?move=right&redirect=") + redirect);
        ASSERT_TRUE(r);
        EXPECT_EQ(r->body, "");
        EXPECT_THAT(camera.motor_commands(), ElementsAre(motor("0", 2, 50)));
    }

    // A page above the caller's level is refused before anything moves.
    r = camera.get("/ptz.cgi?move=left&redirect=asp/osd.asp", "v", "vpw");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 401);
    EXPECT_THAT(camera.motor_commands(), IsEmpty());

    // The PTZ right, not the account's group, lets a caller drive the head.
    r = camera.get("/ptz.cgi?move=up", "v", "vpw");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->body, "OK\r\n");
    EXPECT_THAT(camera.motor_commands(), ElementsAre(motor("0", 3, 50)));
    r = camera.get("/ptz.cgi?move=up", "w", "wpw");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 401);
    EXPECT_THAT(camera.motor_commands(), IsEmpty());
}

}  // namespace
