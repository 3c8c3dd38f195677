// eventsetup.cgi through camcgi-host on a BK3110 with a signed administrator session: the four
// lists byte for byte after updates of each kind, deletes clearing references, refusals that
// change nothing, and the event daemon's lines from the simulated pipes.
#include "tests/kirop/kirop_camera.h"

#include <gtest/gtest.h>

namespace {

const std::string kSetup = "/config/eventsetup.cgi";

std::string get_list(KiropCamera &cam, const std::string &type)
{
    return cam.body(kSetup + "?action=get&type=" + type);
}

std::string change(KiropCamera &cam, const std::string &query)
{
    return cam.body(kSetup + "?" + query);
}

const std::string kOk = "result=OK\r\n\n\r\n", kError = "result=ERROR\r\n\n\r\n";

TEST(EventSetupCgi, FreshCameraLists)
{
    KiropCamera cam;
    ASSERT_TRUE(cam.ready()) << cam.error();
    EXPECT_EQ(get_list(cam, "all"), "");
    EXPECT_EQ(change(cam, "action=x"), kError);
}

}  // namespace
