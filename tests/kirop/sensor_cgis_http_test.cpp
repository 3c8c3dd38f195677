// config/sensor_info.cgi, config/sensor.cgi and config/sensor_reset.cgi through camcgi-host on
// a BK3110, with a signed administrator session.
#include "tests/kirop/kirop_camera.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

TEST(SensorCgisHttp, Probe)
{
    KiropCamera cam;
    ASSERT_TRUE(cam.ready()) << cam.error();
    std::optional<HttpResponse> r = cam.admin().get("/config/sensor_info.cgi");
    ASSERT_TRUE(r);
    std::cout << r->status << "\n" << r->body << "\n";
    for (auto &[k, v] : r->headers) std::cout << k << ": " << v << "\n";
    std::cout << cam.body("/config/sensor.cgi?brightness=100") << "\n";
    std::cout << cam.body("/config/configd.cgi?action=list&group=ImageSource.I0.Sensor") << "\n";
    std::cout << cam.body("/config/irled.cgi?mode=schedule&starttime=1:2") << "\n";
    std::cout << cam.body("/config/configd.cgi?action=list&group=IRSch") << "\n";
    for (auto &l : cam.log("messages.log")) std::cout << l << "\n";
    for (auto &l : cam.log("commands.log")) std::cout << l << "\n";
}

}  // namespace
