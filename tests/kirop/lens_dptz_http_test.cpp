// The Kirop lens and digital PTZ CGIs through camcgi-host on a BK3110 with signed sessions: the
// motor commands the messages log shows, the window lines the watchdog and streaming daemon
// get, the stored presets and tours, the rights of each account.
#include "tests/kirop/kirop_camera.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {
using testing::ElementsAre;
using testing::IsEmpty;

std::string motor(const char *channel, int code, int a1 = 0)
{
    return "g_F_n_CameraSendMsg " + std::string(channel) + " " + std::to_string(code) + " " + std::to_string(a1) +
           " 0 0 0 0 0";
}

std::vector<std::string> motor_lines(const KiropCamera &camera, size_t from)
{
    std::vector<std::string> found;
    for (const std::string &l : camera.log("messages.log", from))
        if (l.rfind("g_F_n_CameraSendMsg", 0) == 0)
            found.push_back(l);
    return found;
}

class KiropLens : public testing::Test {
protected:
    KiropLens()
        : camera({"--set", "Motor.Zoom.TotalCount=100", "--set", "Motor.Zoom.CurrPos=4", "--set",
                  "Motor.Focus.TotalCount=50", "--set", "Motor.Focus.CurrPos=20", "--set", "Motor.FocusByZoom=no",
                  "--set", "PTZ.SerDrivers.Ser0Driver=none", "--set", "PTZ.SerDrivers.Ser1Driver=none"})
    {
    }
    void SetUp() override { ASSERT_TRUE(camera.ready()) << camera.error(); }
    // The reply of a request and the motor commands it sent.
    std::pair<std::string, std::vector<std::string>> send(const std::string &target)
    {
        size_t from = camera.mark("messages.log");
        std::string reply = camera.body(target);
        return {reply, motor_lines(camera, from)};
    }
    KiropCamera camera;
};

TEST_F(KiropLens, RepliesAndExactlyTheirMotorCommands)
{
    struct Case {
        const char *target;
        const char *reply;
        std::vector<std::string> commands;
    } cases[] = {
        {"/config/ptz_info.cgi", "pmax=0\r\npmin=0\r\ntmax=0\r\ntmin=0\r\nzmax=100\r\nzmin=0\r\ncustomizedhome=yes\r\n", {}},
        {"/ptz/ptz_pos.cgi", "p=0\r\nt=0\r\nz=4\r\n", {motor("1", 83)}},
        {"/config/ptz_move_rel.cgi?z=-10", "p=0\r\nt=0\r\nz=-4\r\n", {motor("1", 83), motor("1", 79, 0)}},
        {"/config/ptz_move_rel.cgi?z=33", "p=0\r\nt=0\r\nz=0\r\n", {motor("1", 83)}},
        {"/config/ptz_move.cgi?z=5000", "p=0\r\nt=0\r\nz=100\r\n", {motor("1", 79, 100)}},
        {"/ptz/ptz_move_rel.cgi?z=%2B3", "p=0\r\nt=0\r\nz=0\r\n", {motor("1", 83), motor("1", 79, 100)}},
        {"/config/ptz_move.cgi?z=-1", "p=0\r\nt=0\r\nz=100\r\n", {motor("1", 83)}},
        {"/config/ptz_home.cgi?act=go", "p=0\r\nt=0\r\nz=0\r\n", {motor("1", 79, 0)}},
        {"/config/ptz_home.cgi?act=set&z=101", "p=0\r\nt=0\r\nz=0\r\n", {}},
        {"/config/ptz_home.cgi?act=set&z=30", "p=0\r\nt=0\r\nz=30\r\n", {}},
        {"/ptz/ptz_home.cgi?act=GO", "p=0\r\nt=0\r\nz=30\r\n", {motor("1", 79, 30)}},
        {"/config/ptz_home.cgi?act=reset", "p=0\r\nt=0\r\nz=0\r\n", {}},
        {"/config/focus_info.cgi", "max=50\r\nmin=0\r\n", {}},
        {"/config/manual_focus.cgi?step=5", "step=5\r\n", {motor("1", 84), motor("1", 80, 25)}},
        {"/config/focus_pos.cgi?focus=51", "focus=20\r\n", {}},  // as last reported
        {"/config/focus_pos.cgi?focus=7", "focus=7\r\n", {motor("1", 80, 7)}},
        {"/config/focus_act.cgi?autofocus=YES", "autofocus=yes\r\n", {motor("1", 27, 1)}},
        {"/config/focus_act.cgi?autofocus=no", "autofocus=fail\r\n", {}},
        // Continuous moves go through the older family's channel rule: "0" without a port-1 device.
        {"/config/ptz_direction.cgi?direction=ZoomWide&speed=3", "direction=ZoomWide\r\nspeed=3\r\n",
         {motor("0", 55, 30)}},
        {"/config/ptz_direction.cgi?direction=zoomstop", "direction=zoomstop\r\nspeed=\r\n", {motor("0", 72)}},
        {"/config/ptz_direction.cgi?direction=focusnear&speed=11", "direction=focusnear\r\nspeed=11\r\n", {}},
        {"/config/ptz_direction.cgi?direction=focusnear", "direction=focusnear\r\nspeed=\r\n", {}},
        {"/config/focus_type.cgi?act=set&type=1", "type=1\r\n", {motor("1", 27, 0)}},
        {"/config/manual_focus.cgi?step=5", "step=0\r\n", {motor("1", 84)}},
        {"/config/focus_type.cgi?act=set&type=1", "type=1\r\n", {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.target);
        size_t from = camera.mark("messages.log");
        EXPECT_EQ(camera.body(c.target), std::string(c.reply) + "\n\r\n");
        std::vector<std::string> sent;
        for (const std::string &l : camera.log("messages.log", from))
            if (l.find("CameraSendMsg") != std::string::npos)
                sent.push_back(l);
        EXPECT_EQ(sent, c.commands);
    }
    EXPECT_EQ(camera.stored("Motor.FocusByZoom"), "yes");
}

TEST_F(KiropLens, ZoomStopStopsOnTheLensChannelOfItsOwnRule)
{
    KiropCamera port1({"--set", "PTZ.SerDrivers.Ser1Driver=lens", "--set", "PTZ.SerDrivers.Ser0Driver=pelco"});
    ASSERT_TRUE(port1.ready()) << port1.error();
    size_t from = port1.mark("messages.log");
    EXPECT_EQ(port1.body("/config/ptz_direction.cgi?direction=zoomstop"), "direction=zoomstop\r\nspeed=\r\n\n\r\n");
    EXPECT_EQ(port1.body("/config/ptz_direction.cgi?direction=focusfar&speed=2"),
              "direction=focusfar\r\nspeed=2\r\n\n\r\n");
    EXPECT_EQ(port1.body("/config/ptz_move.cgi?z=0"), "p=0\r\nt=0\r\nz=0\r\n\n\r\n");
    EXPECT_THAT(motor_lines(port1, from), ElementsAre(motor("1", 72), motor("1", 74, 20), motor("0", 79, 0)));
}

TEST_F(KiropLens, ViewersNeedThePtzRightAndOnlyAnAdministratorSwitchesGuests)
{
    std::optional<HttpResponse> refused = camera.viewer().get("/config/ptz_move.cgi?z=10");
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->body, "resultcode=unauthorized\r\n\n\r\n");
    EXPECT_THAT(send("/config/ptz_pos.cgi").second, ElementsAre(motor("1", 83)));

    EXPECT_EQ(camera.body("/config/ptz_privilege.cgi"), "groups=admin\r\n\n\r\n");
    EXPECT_EQ(camera.body("/config/ptz_privilege.cgi?groups=admin,GUEST"), "groups=admin,guest\r\n\n\r\n");
    EXPECT_EQ(camera.stored("user.ptzcontrol"), "ptz,ptz");
    // The viewer's right changed: its session is gone.
    std::optional<HttpResponse> ended = camera.viewer().get("/config/ptz_pos.cgi");
    ASSERT_TRUE(ended);
    EXPECT_EQ(ended->body, "resultcode=unauthorized\r\n\n\r\n");

    KiropClient viewer(camera.host().port());
    ASSERT_TRUE(viewer.login("viewer", "viewerpw"));
    std::optional<HttpResponse> allowed = viewer.get("/ptz/ptz_pos.cgi");
    ASSERT_TRUE(allowed);
    EXPECT_EQ(allowed->body, "p=0\r\nt=0\r\nz=4\r\n\n\r\n");
    std::optional<HttpResponse> not_admin = viewer.get("/config/ptz_privilege.cgi?groups=admin");
    ASSERT_TRUE(not_admin);
    EXPECT_EQ(not_admin->body, "resultcode=unauthorized\r\n\n\r\n");
    EXPECT_EQ(camera.body("/config/ptz_privilege.cgi?groups=admin,guest"), "groups=admin,guest\r\n\n\r\n");
    EXPECT_EQ(camera.body("/config/ptz_privilege.cgi?groups=admin"), "groups=admin\r\n\n\r\n");
    EXPECT_EQ(camera.stored("user.ptzcontrol"), "ptz,");
}

// Profile 1 is a 1280x720 window on the 1920x1080 picture.
class KiropDptz : public testing::Test {
protected:
    KiropDptz()
        : camera({"--set", "Image.I0.Appearance1.Type=ROI", "--set", "Image.I0.Appearance1.Resolution=1280x720",
                  "--set", "Image.I0.Appearance1.Position=0x0"})
    {
    }
    void SetUp() override { ASSERT_TRUE(camera.ready()) << camera.error(); }
    std::string position() { return camera.stored("Image.I0.Appearance1.Position"); }
    size_t window_lines(const char *pipe_line, size_t from) { return camera.count("messages.log", pipe_line, from); }
    KiropCamera camera;
};

constexpr const char *kWatchdog = "/tmp/wdt_fifo WDT_PAUSE_TIMEOUT";
constexpr const char *kStream = "/tmp/stream reconfig_eptz";

TEST_F(KiropDptz, WindowMovesStayInsideAndTellTheDaemons)
{
    size_t from = camera.mark("messages.log");
    EXPECT_EQ(camera.body("/config/digital_ptz_move.cgi?profileid=1&p=5000&t=10"), "p=640\r\nt=10\r\n\n\r\n");
    EXPECT_EQ(position(), "640x10");
    EXPECT_TRUE(camera.logged("messages.log", kWatchdog, from));
    EXPECT_TRUE(camera.logged("messages.log", kStream, from));
    EXPECT_EQ(camera.body("/config/digital_ptz_pos.cgi?profileid=1"), "p=640\r\nt=10\r\n\n\r\n");
    EXPECT_EQ(camera.body("/config/digital_ptz_move_rel.cgi?profileid=1&p=1&t=9999999999999"), "p=0\r\nt=350\r\n\n\r\n");
    EXPECT_EQ(position(), "640x360");
    EXPECT_EQ(camera.body("/config/digital_ptz_direction.cgi?profileid=1&direction=UpLeft&speed=100"),
              "profileid=1\r\ndirection=UpLeft\r\nspeed=100\r\n\n\r\n");
    EXPECT_EQ(position(), "540x260");
    EXPECT_EQ(camera.body("/config/digital_ptz_direction.cgi?profileid=1&direction=home&speed=1"),
              "profileid=1\r\ndirection=home\r\nspeed=1\r\n\n\r\n");
    EXPECT_EQ(position(), "320x180");
    // Profile 2 is not a window: nothing moves.
    ASSERT_TRUE(camera.logged("messages.log", kStream, from, 4));
    from = camera.mark("messages.log");
    EXPECT_EQ(camera.body("/config/digital_ptz_move.cgi?profileid=2&p=5"), "p=0\r\nt=0\r\n\n\r\n");
    EXPECT_EQ(camera.body("/config/digital_ptz_move.cgi?profileid=1&p=1&t=1"), "p=1\r\nt=1\r\n\n\r\n");
    ASSERT_TRUE(camera.logged("messages.log", kStream, from));
    EXPECT_EQ(window_lines(kWatchdog, from), 1u) << "only the window profile moved";

    for (const char *refused : {"/config/digital_ptz_move.cgi?profileid=3", "/config/digital_ptz_move.cgi?profileid=0",
                                "/config/digital_ptz_move.cgi", "/config/digital_ptz_pos.cgi?profileid=x",
                                "/config/digital_ptz_direction.cgi?profileid=1&direction=north&speed=1",
                                "/config/digital_ptz_direction.cgi?profileid=1&direction=up",
                                "/config/digital_ptz_preset.cgi?profileid=1&act=go",
                                "/config/digital_ptz_sequence.cgi?profileid=1&act=add&name=a&index=0",
                                "/config/digital_ptz_sequence.cgi?profileid=1&act=jump"})
        EXPECT_EQ(camera.body(refused), "<status 404>") << refused;
}

TEST_F(KiropDptz, PresetsAndTheirTour)
{
    KiropCamera fresh({"--set", "Image.I0.Appearance1.Type=ROI", "--set", "Image.I0.Appearance1.Resolution=1280x720"});
    ASSERT_TRUE(fresh.ready());
    EXPECT_EQ(fresh.body("/config/digital_ptz_pos.cgi?profileid=1"), "") << "no stored position: an empty body";

    auto preset = [&](const std::string &query) { return camera.body("/config/digital_ptz_preset.cgi?profileid=1&" + query); };
    camera.body("/config/digital_ptz_move.cgi?profileid=1&p=100&t=50");
    EXPECT_EQ(preset("act=add&name=door"), "act=add\r\nname=door\r\n\n\r\n");
    camera.body("/config/digital_ptz_move.cgi?profileid=1&p=200&t=60");
    EXPECT_EQ(preset("act=add&name=doorway"), "act=add\r\nname=doorway\r\n\n\r\n");
    EXPECT_EQ(preset("act=add&name=DOOR"), "act=add\r\nname=DOOR\r\n\n\r\n");
    for (const char *bad : {"act=add&name=a,b", "act=add&name=a:b", "act=add&name=", "act=modify&name=door&newname=x,y"})
        preset(bad);
    EXPECT_EQ(camera.stored("DPTZ.PresetEPos1.P0.Pos"), "door:100x50");
    EXPECT_EQ(camera.stored("DPTZ.PresetEPos1.P1.Pos"), "doorway:200x60");
    EXPECT_EQ(camera.stored("DPTZ.PresetEPos1.P2.Pos"), "");
    EXPECT_EQ(camera.body("/config/digital_ptz_preset_list.cgi?profileid=1"), "profileid=1\r\npresets=door,doorway\n\r\n");

    EXPECT_EQ(preset("act=go&name=Door"), "act=go\r\nname=Door\r\n\n\r\n");
    EXPECT_EQ(position(), "100x50");

    auto tour = [&](const std::string &query) { return camera.body("/config/digital_ptz_sequence.cgi?profileid=1&" + query); };
    EXPECT_EQ(tour("act=add&name=doorway&index=0&time=45"), "profileid=1\r\nact=add\r\nname=doorway\r\nindex=0\r\ntime=45\r\n\n\r\n");
    tour("act=add&name=door&index=0&time=0");
    tour("act=add&name=nobody&index=0&time=3");
    EXPECT_EQ(camera.stored("DGuardTour.G1.Tour"), "0:1|1:30");
    EXPECT_EQ(camera.body("/config/digital_ptz_sequence_list.cgi?profileid=1"),
              "profileid=1\r\ntotalnum=2\r\n0=door,1\r\n1=doorway,30\r\n\n\r\n");

    EXPECT_EQ(preset("act=modify&name=doorway&newname=door"), "act=modify\r\nname=doorway\r\nnewname=door\r\n\n\r\n");
    EXPECT_EQ(preset("act=modify&name=doorway&newname=gate"), "act=modify\r\nname=doorway\r\nnewname=gate\r\n\n\r\n");
    EXPECT_EQ(camera.stored("DPTZ.PresetEPos1.P1.Pos"), "gate:200x60");

    EXPECT_EQ(tour("act=go"), "profileid=1\r\nact=go\r\n\n\r\n");
    EXPECT_EQ(camera.stored("DPTZ.Tour.Status"), "1");
    // Deleting a preset drops its stops and stops the tour.
    preset("act=del&name=door");
    EXPECT_EQ(camera.stored("DPTZ.Tour.Status"), "0");
    EXPECT_EQ(camera.stored("DGuardTour.G1.Tour"), "1:30");
    EXPECT_EQ(camera.body("/config/digital_ptz_preset_list.cgi?profileid=1"), "profileid=1\r\npresets=gate\n\r\n");
    tour("act=del&index=0");
    EXPECT_EQ(camera.stored("DGuardTour.G1.Tour"), "");
}

TEST_F(KiropDptz, AutoPanMovesUntilStoppedAndKeepsItsLastPosition)
{
    EXPECT_EQ(camera.body("/config/digital_ptz_autopan.cgi?profileid=1&act=go&speed=99"),
              "profileid=1\r\nact=go\r\nspeed=99\r\n\n\r\n");
    EXPECT_EQ(camera.stored("DPTZ.AutoPan.Status"), "1");
    ASSERT_TRUE(camera.logged("messages.log", kStream, 0, 3));
    EXPECT_EQ(camera.body("/config/digital_ptz_autopan.cgi?profileid=1&act=stop"), "profileid=1\r\nact=stop\r\n\n\r\n");
    EXPECT_EQ(camera.stored("DPTZ.AutoPan.Status"), "0");
    std::string last;
    ASSERT_TRUE(wait_until([&] {
        std::string now = position();
        bool settled = now == last && now != "0x0";
        last = now;
        return settled;
    }));
    int x = std::stoi(last);
    EXPECT_GT(x, 0);
    EXPECT_EQ(last.substr(last.find('x')), "x0");
    EXPECT_EQ(x % 10, 0);
}

}  // namespace
