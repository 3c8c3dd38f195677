// configptz.cgi, the empty PTZ CGIs and the PTZ settings of param.cgi through camcgi-host: the
// older family's motor commands in the messages log, the presets and tours stored, the answers.
#include "tests/camera/ptz_host.h"
#include "tests/support/firmware_packages.h"

#include <sys/stat.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

namespace {
using testing::ElementsAre;
using testing::IsEmpty;

// Two presets, Door (number 1, slot 0) and Gate (number 2, slot 1), and tour 0 stopping at
// Door, then Gate.
const std::vector<std::string> kConfigured = {
    "PTZ.SerDrivers.Ser0Driver=Pelco-D",
    "Properties.DynamicParam.MaxPreset=4",
    "Properties.DynamicParam.MaxTour=2",
    "Properties.DynamicParam.MaxPresetOfTour=4",
    "PTZ.PresetPos.P0.Pos=Door~server:1:0:0:0:0:0:0:0:0:false",
    "PTZ.PresetPos.P1.Pos=Gate~server:2:1:0:0:0:0:0:0:0:false",
    "GuardTour.G0.Name=round",
    "GuardTour.G0.Tour.T0.PresetNbr=1",
    "GuardTour.G0.Tour.T0.WaitTime=10",
    "GuardTour.G0.Tour.T1.PresetNbr=2",
    "GuardTour.G0.Tour.T1.WaitTime=20",
};

TEST(PtzConfigHttp, MenuPresetsRemovalsAndTourStops)
{
    PtzHost camera(kConfigured);
    ASSERT_TRUE(camera.started()) << camera.host().error();
    const struct {
        const char *target;
        Lines commands;
    } cases[] = {
        {"/configptz.cgi?osdmenu=Select", {older(45)}},
        {"/configptz.cgi?osdmenu=open&home=1", {older(39)}},
        {"/configptz.cgi?osdmenu=sideways", {}},
        {"/configptz.cgi?setserverpresetname=Yard", {older(14, 2)}},
        {"/configptz.cgi?setserverpresetno=2", {older(14, 1)}},  // Gate exists: stored again, not created
        {"/configptz.cgi?setserverpresetname=a:b", {}},
        {"/configptz.cgi?removeserverpresetno=7", {}},
        {"/configptz.cgi?removeserverpresetname=Door", {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.target);
        std::optional<HttpResponse> r = camera.get(c.target);
        ASSERT_TRUE(r);
        EXPECT_EQ(r->status, 200);
        EXPECT_EQ(r->body, "OK\r\n");
        EXPECT_EQ(camera.motor_commands(), c.commands);
    }
    EXPECT_EQ(camera.stored("PTZ.PresetPos.P2.Pos"), "Yard~server:3:2:0:0:0:0:0:0:0:false");
    EXPECT_EQ(camera.stored("PTZ.PresetPos.P3.Pos"), "<>");
    // Door is gone and the tour that stopped there now starts at Gate.
    EXPECT_EQ(camera.stored("PTZ.PresetPos.P0.Pos"), "<>");
    EXPECT_EQ(camera.stored("PTZ.PresetPos.P1.Pos"), "Gate~server:2:1:0:0:0:0:0:0:0:false");
    EXPECT_EQ(camera.stored("GuardTour.G0.Tour.T0.PresetNbr"), "2");

    // Tour stops: presets 1 to 4 with waits up to a day are kept, in order.
    EXPECT_EQ(camera.body("/configptz.cgi?settourpreset=1:1_10,0_5,2_86400,3_86401,4"), "OK\r\n");
    EXPECT_EQ(camera.stored("GuardTour.G1.Tour.T0.PresetNbr"), "1");
    EXPECT_EQ(camera.stored("GuardTour.G1.Tour.T0.WaitTime"), "10");
    EXPECT_EQ(camera.stored("GuardTour.G1.Tour.T1.PresetNbr"), "2");
    EXPECT_EQ(camera.stored("GuardTour.G1.Tour.T1.WaitTime"), "86400");
    EXPECT_EQ(camera.stored("GuardTour.G1.Tour.T2.PresetNbr"), "<>");

    std::optional<HttpResponse> r = camera.get("/configptz.cgi?osdmenu=back&redirect=none");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->body, "");
    EXPECT_THAT(camera.motor_commands(), ElementsAre(older(46)));
    r = camera.get("/configptz.cgi?osdmenu=up&redirect=asp/osd.asp", "v", "vpw");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 401);
    EXPECT_THAT(camera.motor_commands(), IsEmpty());

    // The camera's own configuration requests reach the same edits at the administrator's level.
    r = camera.get("/innerconfigptz.cgi?osdmenu=close");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 200);
    EXPECT_THAT(camera.motor_commands(), ElementsAre(older(40)));
    r = camera.get("/innerconfigptz.cgi?osdmenu=close", "v", "vpw");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 401);
}

TEST(PtzConfigHttp, TheEmptyPtzCgisAnswerNoBody)
{
    PtzHost camera(kConfigured);
    ASSERT_TRUE(camera.started()) << camera.host().error();
    for (const char *cgi : {"/ptzadmin.cgi?x=1", "/ptzparam.cgi", "/ptzqueue.cgi?move=left"}) {
        SCOPED_TRACE(cgi);
        std::optional<HttpResponse> r = camera.get(cgi, "v", "vpw");
        ASSERT_TRUE(r);
        EXPECT_EQ(r->status, 200);
        EXPECT_EQ(r->header("Content-Type").value_or(""), "text/plain");
        EXPECT_EQ(r->body, "");
        EXPECT_THAT(camera.motor_commands(), IsEmpty());
    }
}

// param.cgi updates of the tour, auto-pan and camera-id keys: the commands their appliers send.
TEST(PtzSettingsHttp, ToursAutoPanAndCameraId)
{
    PtzHost camera({"PTZ.SerDrivers.Ser0Driver=Pelco-D", "PTZ.SerDrivers.Ser1Driver=Lens",
                    "Properties.DynamicParam.MaxTour=4", "GuardTour.G0.Name=a", "GuardTour.G0.Running=yes",
                    "GuardTour.G2.Name=c", "GuardTour.G2.Running=no", "GuardTour.G3.Name=d", "GuardTour.G3.Running=no",
                    "GuardTour.G3.Speed=30", "GuardAutoPan.RunningDuration=45"});
    ASSERT_TRUE(camera.started()) << camera.host().error();
    const struct {
        const char *update;
        Lines commands;
    } cases[] = {
        // Starting tour 2 stops tour 0's flag and starts 2 at speed 50.
        {"GuardTour.G2.Running=yes", {older(17, 2, 0, 50)}},
        {"GuardTour.G3.Running=yes", {older(17, 3, 0, 30)}},
        // Stopping one tour stops all motion, on both configured ports.
        {"GuardTour.G3.Running=no", {motor("0", 11), motor("1", 11)}},
        // An unchanged value reaches no applier.
        {"GuardTour.G3.Running=no", {}},
        {"GuardAutoPan.Running=yes", {older(16, 0, 45)}},
        // A new duration alone leaves the pan running; with the switch it is applied first.
        {"GuardAutoPan.RunningDuration=90", {}},
        {"GuardAutoPan.Running=no", {older(11)}},
        {"GuardAutoPan.Running=yes&GuardAutoPan.RunningDuration=60", {older(16, 0, 60)}},
        {"PTZ.Various.V0.CamId=5", {older(34, 5)}},
        {"PTZ.Various.V0.CamId=5", {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.update);
        EXPECT_EQ(camera.body(std::string("/param.cgi?action=update&") + c.update), "OK\r\n");
        EXPECT_EQ(camera.motor_commands(), c.commands);
    }
    EXPECT_EQ(camera.body("/param.cgi?action=update&PTZ.Various.V0.CamId=500"),
              "# Error: Error setting 'PTZ.Various.V0.CamId' to '500'!\n");
    EXPECT_THAT(camera.motor_commands(), IsEmpty());
    EXPECT_EQ(camera.stored("GuardTour.G0.Running"), "no");
    EXPECT_EQ(camera.stored("GuardTour.G2.Running"), "no");
    EXPECT_EQ(camera.stored("GuardTour.G3.Running"), "no");
    EXPECT_EQ(camera.stored("GuardAutoPan.RunningDuration"), "60");
    EXPECT_EQ(camera.stored("PTZ.Various.V0.CamId"), "5");
}

// The PTZ device's firmware: flashed only when signed for the camera, and only by the super user.
TEST(PtzUpdateHttp, SignedFirmwareIsStoredAndFlashed)
{
    PtzHost camera({"PTZ.SerDrivers.Ser0Driver=Pelco-D"});
    ASSERT_TRUE(camera.started()) << camera.host().error();
    const std::string stored_path = camera.host().root().path("/tmp/ptzfirmware.bin");
    auto stored = [&]() -> std::optional<std::string> {
        std::ifstream in(stored_path, std::ios::binary);
        if (!in)
            return std::nullopt;
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    };
    auto upload = [&](const std::string &content, const std::string &user, const std::string &password) {
        return camera.post("/ptzupdate.cgi", multipart_type(), multipart_body(content, "ptz.bin"), user, password);
    };
    const std::string firmware = binary_bytes(5000);

    // The viewer with the PTZ right drives the head but may not reflash it.
    std::optional<HttpResponse> r = upload(firmware + signature_trailer(firmware, sim_signing_key().get()), "v", "vpw");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 401);
    EXPECT_FALSE(stored());
    EXPECT_THAT(camera.motor_commands(), IsEmpty());

    const struct {
        const char *name;
        std::string content;
    } refused[] = {
        {"a foreign key's signature", firmware + signature_trailer(firmware, foreign_ed25519_key().get())},
        {"no signature", firmware},
        {"a signature of other bytes", firmware + "x" + signature_trailer(firmware, sim_signing_key().get())},
        {"a trailer alone", signature_trailer("", sim_signing_key().get())},
    };
    for (const auto &c : refused) {
        SCOPED_TRACE(c.name);
        r = upload(c.content, "admin", "admin");
        ASSERT_TRUE(r);
        EXPECT_EQ(r->status, 200);
        EXPECT_NE(r->body.find("<html"), std::string::npos) << "the wait-and-reconnect page";
        EXPECT_FALSE(stored());
        EXPECT_THAT(camera.motor_commands(), IsEmpty());
    }

    r = upload(firmware + signature_trailer(firmware, sim_signing_key().get()), "admin", "admin");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 200);
    EXPECT_NE(r->body.find("<html"), std::string::npos);
    EXPECT_EQ(stored(), firmware);
    struct stat st = {};
    ASSERT_EQ(::stat(stored_path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_THAT(camera.motor_commands(), ElementsAre(older(38)));
}

}  // namespace
